// The commander's build of a graph view: the view with its report. The
// view's report commands run the report over what ReportData reads of the
// view now, with the report state the view keeps; the view menu's
// "Заголовки и подписи" (32847) and "Просмотр" (32851) open their editors.
#pragma once

#include <platform/ui.h>

#include <memory>
#include <utility>

class CGlobals;

// The view menus' 32847 and 32851; false for other commands.
bool RunViewMenuCommand(CWnd* view, CGlobals* globals, UINT id);

// A view's report that reads what the view shows through its ReportData.
template <class View, class Report>
class CReportOfView : public Report {
public:
    // args: what the report takes after the view.
    template <class... Args>
    explicit CReportOfView(View& view, Args&&... args) : Report(&view, std::forward<Args>(args)...), m_view(view) {}

protected:
    decltype(std::declval<View&>().ReportData()) Collect() override { return m_view.ReportData(); }

private:
    View& m_view;
};

// View: the view class; R: its report (constructed from the view, the
// globals and reportArgs, with a virtual Collect answering Data).
// KeepsState: the view keeps a report state (m_Report) that each command
// takes and gives back; without it the report keeps its own.
template <class View, class R, class Data, bool KeepsState = true>
class CCmdReportView : public View {
public:
    template <class... Args>
    CCmdReportView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals, Args&&... reportArgs)
        : View(parent, templateId, menuId, toolbarId, globals),
          m_pReport(std::make_unique<CReportOfView<CCmdReportView, R>>(*this, globals,
                                                                       std::forward<Args>(reportArgs)...)) {}

    R& Report() { return *m_pReport; }
    // What the report reads of the view now.
    virtual Data ReportData() = 0;

protected:
    void OnReport(UINT id) override {
        if constexpr (KeepsState)
            m_pReport->RunCommand(id, this->m_Report);
        else
            m_pReport->OnReportCommand(id);
    }
    // The view menu's "Заголовки и подписи" (32847) and "Просмотр" (32851).
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        return RunViewMenuCommand(this, this->m_pGlobals, LOWORD(w)) ? TRUE : View::OnCommand(w, l);
    }

private:
    std::unique_ptr<R> m_pReport;
};
