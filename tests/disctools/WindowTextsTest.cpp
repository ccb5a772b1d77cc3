// The three windows' keys, texts and objects, the burning keys the
// information and read-back tools carry but ignore, and a language file
// reaching every label, button and tab the presenters name.
#include <map>

#include "tests/disctools/DiscToolKit.h"
#include "tests/testkit/WindowTextsCheck.h"
#include "tools/disc/lorvico/qt/QtLorvicoWindow.h"
#include "tools/disc/nimbrel/qt/QtNimbrelWindow.h"
#include "tools/disc/ustavel/qt/QtUstavelWindow.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

using namespace DiscToolKit;

namespace {

// Every text the presenter names is translated and lands on an object.
template <class Presenter>
void ExpectTranslated(QWidget& window, const Presenter& presenter)
{
    const std::map<std::string, std::string> texts = presenter.Texts();
    // With position 0, rfind matches at the start alone: "DE Speed" gives 0, while "Speed" gives
    // npos and fails. This catches a text that the language file did not supply.
    for (const auto& [name, text] : texts)
        EXPECT_EQ(text.rfind("DE ", 0), 0u) << name << ": " << text;
    // An empty result means that each text found its object. The second call is evaluated only on
    // failure, to print what was left over.
    EXPECT_TRUE(ApplyTexts(window, texts).empty()) << testing::PrintToString(ApplyTexts(window, texts));
}

// Takes over the shared fixture unchanged and gives these tests a suite name of their own.
class WindowTextsTest : public DiscToolTest {};

} // namespace

TEST_F(WindowTextsTest, EachWindowCarriesItsKeysTextsAndObjects)
{
    // Sets KORVANE_DRIVES before the engine is built, so the recorder is declared whenever the
    // drives are read.
    Drive("CD-R");
    Engine engine(false);
    CopiedText clipboard;
    QtNimbrelForms nimbrelForms;
    // Each presenter comes before the window built on it. Destruction runs in reverse, so a window
    // goes before its presenter, and the engine they share goes last.
    Ustavel::Tfrm_Main ustavel(engine.sdk, engine.services, engine.forms, m_dir.Path());
    QtUstavelWindow ustavelWindow(ustavel);
    ExpectWindowTexts("Ustavel", ustavelWindow, {ustavel.Texts()});
    Lorvico::Tfrm_Main lorvico(engine.sdk, engine.services, engine.forms, clipboard, m_dir.Path());
    QtLorvicoWindow lorvicoWindow(lorvico);
    ExpectWindowTexts("Lorvico", lorvicoWindow, {lorvico.Texts()});
    Nimbrel::Tfrm_Main nimbrel(engine.sdk, engine.services, engine.forms, nimbrelForms, m_dir.Path());
    QtNimbrelWindow nimbrelWindow(nimbrel);
    ExpectWindowTexts("Nimbrel", nimbrelWindow, {nimbrel.Texts()});
}

TEST_F(WindowTextsTest, BurningKeysDoNothingInTheToolsThatDoNotBurn)
{
    Drive("CD-R");
    Engine engine(false);
    CopiedText clipboard;
    QtNimbrelForms nimbrelForms;
    Lorvico::Tfrm_Main lorvico(engine.sdk, engine.services, engine.forms, clipboard, m_dir.Path());
    QtLorvicoWindow lorvicoWindow(lorvico);
    // False from Trigger means that the key did nothing. The window is built first, so an action
    // it might add would count as well.
    for (const char* idle : {"Burn1", "EjectDisc1", "Ustavel1"})
        EXPECT_FALSE(lorvico.Actions().Trigger(idle)) << idle;
    Nimbrel::Tfrm_Main nimbrel(engine.sdk, engine.services, engine.forms, nimbrelForms, m_dir.Path());
    QtNimbrelWindow nimbrelWindow(nimbrel);
    EXPECT_FALSE(nimbrel.Actions().Trigger("Ustavel1"));
}

TEST_F(WindowTextsTest, LanguageFileReachesEveryLabelButtonAndTab)
{
    Drive("CD-R");
    // The DE prefix marks each translated value, so ExpectTranslated can tell it from a built-in
    // text by its first three characters.
    Write(m_dir.Path() / "deutsch.lng", "[Language]\nCodepage=0\n"
                                        "[v7.0]\nSpeed=DE Speed\nVerify=DE Verify\n"
                                        "[Menus]\nDrive=DE Drive\nDisc=DE Disc\nSummary=DE Summary\n"
                                        "[v3.1.2]\nEjectAfterErase=DE Eject\n"
                                        "[Buttons]\nClose=DE Close\n"
                                        "[v2.3.0]\nErase=DE Erase\nCopy=DE Copy\n"
                                        "[Captions3]\nRefresh=DE Refresh\n"
                                        "[Captions2]\nQuick=DE Quick\nComplete=DE Complete\n"
                                        "QuickTip=DE Quick tip\nCompleteTip=DE Complete tip\n");
    // Loaded before the presenters exist, and into the same ProgramTexts() that Engine hands to
    // them through its services.
    ProgramTexts().GetTranslation(m_dir.Path());
    {
        // The inner block destroys the windows, presenters and engine before the language is
        // switched again below.
        Engine engine(false);
        CopiedText clipboard;
        QtNimbrelForms nimbrelForms;
        Ustavel::Tfrm_Main ustavel(engine.sdk, engine.services, engine.forms, m_dir.Path());
        QtUstavelWindow ustavelWindow(ustavel);
        ExpectTranslated(ustavelWindow, ustavel);
        Lorvico::Tfrm_Main lorvico(engine.sdk, engine.services, engine.forms, clipboard, m_dir.Path());
        QtLorvicoWindow lorvicoWindow(lorvico);
        ExpectTranslated(lorvicoWindow, lorvico);
        Nimbrel::Tfrm_Main nimbrel(engine.sdk, engine.services, engine.forms, nimbrelForms, m_dir.Path());
        QtNimbrelWindow nimbrelWindow(nimbrel);
        ExpectTranslated(nimbrelWindow, nimbrel);
    }
    // ProgramTexts() outlives this test, so it is pointed at a folder where the test wrote no
    // language file, to keep the DE texts from later tests. The checks above use EXPECT, so a
    // failed one still gets here.
    ProgramTexts().GetTranslation(m_dir.File("config"));
}
