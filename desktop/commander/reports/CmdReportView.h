// The commander's build of a graph view: the view with its report. The
// view's report commands run the report over what ReportData reads of the
// view now, with the report state the view keeps; the view menu's
// "Заголовки и подписи" (32847) and "Просмотр" (32851) open their editors.
#pragma once

#include <platform/ui.h>

#include <memory>

class CGlobals;

// The view menus' 32847 and 32851; false for other commands.
bool RunViewMenuCommand(CWnd* view, CGlobals* globals, UINT id);

// View: the view class; R: its report (constructed from the view, the
// globals and a kind, with a virtual Collect answering Data).
template <class View, class R, class Data, class Kind>
class CCmdReportView : public View {
public:
    CCmdReportView(CWnd* parent, UINT templateId, int menuId, UINT toolbarId, CGlobals* globals, Kind kind)
        : View(parent, templateId, menuId, toolbarId, globals),
          m_pReport(std::make_unique<Bound>(*this, globals, kind)) {}

    R& Report() { return *m_pReport; }
    // What the report reads of the view now.
    virtual Data ReportData() = 0;

protected:
    void OnReport(UINT id) override { m_pReport->RunCommand(id, this->m_Report); }
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        return RunViewMenuCommand(this, this->m_pGlobals, LOWORD(w)) ? TRUE : View::OnCommand(w, l);
    }

private:
    class Bound : public R {
    public:
        Bound(CCmdReportView& view, CGlobals* globals, Kind kind) : R(&view, globals, kind), m_view(view) {}

    protected:
        Data Collect() override { return m_view.ReportData(); }

    private:
        CCmdReportView& m_view;
    };
    std::unique_ptr<R> m_pReport;
};
