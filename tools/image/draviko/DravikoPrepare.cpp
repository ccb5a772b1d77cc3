/*
 * Shows a wait text while the engine prepares: a timer tick after Shown sets the text and starts
 * the worker, whose completion callback logs a failure, if there is one, and closes the panel.
 */
#include "tools/image/draviko/DravikoPrepare.h"

#include "tools/framework/forms/RunTexts.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/forms/MainFormContract.h"

namespace Quorvex {

Tfrm_ImagePrepare::Tfrm_ImagePrepare(TMainFormContract& main) : m_main(main) {}

Tfrm_ImagePrepare::~Tfrm_ImagePrepare()
{
    // Members die in reverse order, so m_failure, which the job writes, would otherwise go before
    // the worker.
    m_worker.reset();
}

void Tfrm_ImagePrepare::Attach(IWaitPanelView& view)
{
    m_view = &view;
}

void Tfrm_ImagePrepare::Shown()
{
    m_timer = m_main.Services().timers.Create(100, true, [this] {
        m_timer->Stop();
        if (m_view)
            m_view->SetText(m_main.Services().Translate("Messages", "Prepare", "Preparing compilation") + "...");
        m_worker = m_main.Services().workers.Start(
            [this] {
                // A throw is kept as text here, since Finished does the logging.
                try {
                    m_main.Burner().Prepare();
                } catch (const EQuorvexSDK& error) {
                    m_failure = error.what();
                }
            },
            [this] { Finished(); });
    });
    m_timer->Start();
}

void Tfrm_ImagePrepare::Finished()
{
    if (!m_failure.empty()) {
        m_main.AddToLog(TimeStampText(LocalNow()) + "Error... " + m_failure, LogColor::Red);
    }
    if (m_view)
        m_view->Close();
}

} // namespace Quorvex
