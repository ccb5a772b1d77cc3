/*
 * Drives the shared start-up and disc-reading forms through their life in a test, without windows.
 * Each run notes the form's name, attaches a local fake view and shows the form; the two waiting
 * forms then need their 10 ms timer fired to do their work.
 */
#include "tests/tools/forms/FormFakes.h"

#include "tools/framework/forms/DiscForms.h"
#include "tools/framework/forms/StartupForms.h"

namespace FormFakes {

namespace {

class InitFixView : public IInitFixView {
public:
    explicit InitFixView(FormFakes::Log& log) : m_log(log) {}
    void SetCaption(const std::string& text) override { caption = text; }
    void SetMessage(const std::string&) override {}
    void SetCloseText(const std::string&) override {}
    ILogView& Log() override { return m_log; }
    void Close() override {}
    std::string caption;

private:
    FormFakes::Log& m_log;
};

} // namespace

void Runner::Run(Tfrm_Init& form)
{
    ran.push_back("Init");
    WaitPanel panel;
    form.Attach(panel);
    form.Shown();
    m_timers.Fire(10);
}

void Runner::Run(Tfrm_InitFix& form)
{
    ran.push_back("InitFix");
    InitFixView view(initFixLog);
    form.Attach(view);
    form.Shown();
    // The view ends with this function, so its caption is copied out for the test. The log lines
    // go straight into the runner's own log and need no copy.
    initFixCaption = view.caption;
}

void Runner::Run(Tfrm_ReadDisc& form)
{
    ran.push_back("ReadDisc");
    WaitPanel panel;
    form.Attach(panel);
    form.Shown();
    m_timers.Fire(10);
}

} // namespace FormFakes
