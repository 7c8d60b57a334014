// The commander's build of a graph view: the view with its report. The
// view's report commands run the report over what ReportData reads of the
// view now, with the report state the view keeps; the view menu's
// "Заголовки и подписи" (32847) and "Просмотр" (32851) open their editors.
#pragma once

#include <platform/ui.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class CGlobals;
class CPaintBase;

// The view menus' 32847 and 32851; false for other commands.
bool RunViewMenuCommand(CWnd* view, CGlobals* globals, UINT id);

// The answer type of a report's Collect.
template <class F>
struct CollectResultOf;
template <class R, class C>
struct CollectResultOf<R (C::*)()> {
    using type = R;
};

// A view's report that reads what the view shows through its ReportData.
// A report whose Collect answers a reference gets the copy kept here, until
// the next call.
template <class View, class Report>
class CReportOfView : public Report {
    using Collected = typename CollectResultOf<decltype(&CReportOfView::Collect)>::type;
    static constexpr bool kKeepsCopy = std::is_reference_v<Collected>;
    struct NoCopy {};

public:
    // args: what the report takes after the view.
    template <class... Args>
    explicit CReportOfView(View& view, Args&&... args) : Report(&view, std::forward<Args>(args)...), m_view(view) {}

protected:
    Collected Collect() override {
        if constexpr (kKeepsCopy) {
            m_data = m_view.ReportData();
            return m_data;
        } else {
            return m_view.ReportData();
        }
    }
    View& ReportView() { return m_view; }

private:
    View& m_view;
    [[no_unique_address]] std::conditional_t<kKeepsCopy, std::remove_cvref_t<Collected>, NoCopy> m_data;
};

// View: the view class; R: its report (constructed from the view, the
// globals and reportArgs, with a virtual Collect answering Data or a
// reference to it). KeepsState: the view keeps a report state (m_Report)
// that each command takes and gives back; without it the report keeps its
// own. Adapter: the report over the view, CReportOfView or one derived from
// it that answers more of the report's questions.
template <class View, class R, class Data, bool KeepsState = true,
          template <class, class> class Adapter = CReportOfView>
class CCmdReportView : public View {
public:
    template <class... Args>
    CCmdReportView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals, Args&&... reportArgs)
        : View(parent, templateId, menuId, toolbarId, globals),
          m_pReport(std::make_unique<Adapter<CCmdReportView, R>>(*this, globals, std::forward<Args>(reportArgs)...)) {}

    R& Report() { return *m_pReport; }
    // What the report reads of the view now.
    virtual Data ReportData() = 0;
    // The painter windows of the report's picture, where the report asks the
    // view for them.
    virtual std::vector<CPaintBase*> ReportPainters() { return {}; }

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
