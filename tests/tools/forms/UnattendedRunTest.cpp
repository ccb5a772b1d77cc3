// A run nobody can answer: its boxes never wait, an error or a question
// ends it with exit code 1 and its reason is the log's last line; and an
// engine failure names what failed, why and on what.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/testkit/TempDir.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/EngineFailure.h"
#include "tools/framework/forms/UnattendedRun.h"

namespace UnattendedRunTests {

using namespace Quorvex;

// Checks how a run without a user is recognised, how its message boxes are answered, and which
// reasons reach its log. UnattendedMessageBoxes passes a box to its UnattendedRun, which writes
// the text to the error stream, returns an answer at once and may call the OnEnd handler.
// WriteReasonsToLog is called last, when the answers have been collected. The final test covers
// the text built for an engine failure, which needs no run.
TEST(UnattendedRunTest, WhoseRunIsUnattended)
{
    // With a desktop platform such as xcb the arguments decide, and -B without -X is not enough.
    // The offscreen and minimal platforms count as unattended even with no arguments.
    EXPECT_TRUE(IsUnattendedRun({"E:/img.iso", "E", "-B", "-X"}, "xcb"));
    EXPECT_TRUE(IsUnattendedRun({}, "offscreen"));
    EXPECT_TRUE(IsUnattendedRun({}, "minimal"));
    EXPECT_FALSE(IsUnattendedRun({"img.iso", "E", "-B"}, "xcb"));
}

// A box and the answer it must get. When ends is true, the OnEnd handler must be called once and
// the exit code must become 1.
struct BoxCase {
    MessageKind kind;
    MessageButtons buttons;
    MessageAnswer answer;
    bool ends;
};

TEST(UnattendedRunTest, BoxesAnswerAtOnceAndErrorsAndQuestionsEndTheRun)
{
    // An error ends the run whatever its button. For the other kinds the buttons decide: a warning
    // with Ok goes on, but the same kind with YesNo is a question and ends it. Questions get the
    // declining answer, No or Cancel.
    const BoxCase cases[] = {
        {MessageKind::Information, MessageButtons::Ok, MessageAnswer::Ok, false},
        {MessageKind::Warning, MessageButtons::Ok, MessageAnswer::Ok, false},
        {MessageKind::Error, MessageButtons::Ok, MessageAnswer::Ok, true},
        {MessageKind::Warning, MessageButtons::YesNo, MessageAnswer::No, true},
        {MessageKind::Question, MessageButtons::YesNoCancel, MessageAnswer::Cancel, true},
        {MessageKind::Question, MessageButtons::OkCancel, MessageAnswer::Cancel, true},
    };
    for (const BoxCase& c : cases) {
        std::ostringstream errors;
        UnattendedRun run(errors, {});
        int ended = 0;
        run.OnEnd([&] { ++ended; });
        FormFakes::Messages shown;
        UnattendedMessageBoxes boxes(shown);
        boxes.SetRun(&run);
        // The boxes separate lines with \r, which the error stream must receive as \n.
        EXPECT_EQ(boxes.Show("Line one\rLine two", c.kind, c.buttons), c.answer);
        EXPECT_TRUE(shown.shown.empty()) << "a box waited";
        EXPECT_NE(errors.str().find("Line one\nLine two\n"), std::string::npos) << errors.str();
        EXPECT_EQ(ended, c.ends ? 1 : 0);
        // The argument is the tool's own code: 0 passes through for a run that goes on, and is
        // replaced by 1 for one that was ended.
        EXPECT_EQ(run.ExitCode(0), c.ends ? 1 : 0);
        // Without a run the window's boxes show.
        boxes.SetRun(nullptr);
        // The same boxes object now hands the call to the wrapped boxes. That list was empty
        // before, so exactly one entry is expected.
        boxes.Show("seen", c.kind, c.buttons);
        EXPECT_EQ(shown.shown.size(), 1u);
    }
}

// Separates errors from questions once the run is ending: the first error counts 1, the question
// leaves it at 1, and a further error raises it to 2. A handler given to OnEnd must therefore cope
// with being called more than once.
TEST(UnattendedRunTest, AQuestionWhileTheRunEndsEndsNothingMore)
{
    std::ostringstream errors;
    UnattendedRun run(errors, {});
    int ended = 0;
    run.OnEnd([&] { ++ended; });
    run.Answer("Cannot open the image", MessageKind::Error, MessageButtons::Ok);
    // Closing asks whether to cancel: asking again would close again.
    run.Answer("Are you sure you want to cancel?", MessageKind::Warning, MessageButtons::YesNo);
    EXPECT_EQ(ended, 1);
    run.Answer("Another error", MessageKind::Error, MessageButtons::Ok);
    EXPECT_EQ(ended, 2);
}

TEST(UnattendedRunTest, ReasonsAreTheLastLinesOfThisRunsLogOnly)
{
    TempDir dir;
    const std::string log = dir.File("Korvane/log.txt");
    std::filesystem::create_directories(dir.File("Korvane"));
    // This log is older than the run created below, so its text must be replaced and not added to.
    dir.Write("Korvane/log.txt", "an older run's log\n");
    {
        std::ostringstream errors;
        UnattendedRun run(errors, log);
        run.Answer("The path does not exist: /no/such", MessageKind::Error, MessageButtons::Ok);
        // The argument says the tool itself did not fail; the error answered above is still enough
        // for the reason to be written.
        run.WriteReasonsToLog(false);
    }
    EXPECT_EQ(TempDir::Read(log), "The path does not exist: /no/such\n");
    {
        std::ostringstream errors;
        UnattendedRun run(errors, log);
        // The tool wrote this run's log after the run started.
        const auto started = std::filesystem::last_write_time(log);
        dir.Write("Korvane/log.txt", "Burn process failed");
        // Sets the time two seconds ahead so that the log clearly counts as written during this
        // run, even where file times are coarse. The reason is then appended, after a line break
        // that the tool's text lacked.
        std::filesystem::last_write_time(log, started + std::chrono::seconds(2));
        run.Answer("Burn process failed: disc.iso", MessageKind::Error, MessageButtons::Ok);
        run.WriteReasonsToLog(false);
    }
    EXPECT_EQ(TempDir::Read(log), "Burn process failed\nBurn process failed: disc.iso\n");
    for (const bool failed : {false, true}) {
        std::ostringstream errors;
        UnattendedRun run(errors, dir.File("fresh/log.txt"));
        // Information never counts as a reason: "done" must be missing from the log, while the
        // warning is kept with its \r turned into a space so that it fills one line.
        run.Answer("done", MessageKind::Information, MessageButtons::Ok);
        run.Answer("There is no disc in the source drive.\rE:", MessageKind::Warning, MessageButtons::Ok);
        run.WriteReasonsToLog(failed);
    }
    // A run that went well keeps its log; one the tool failed after a
    // warning ends its log with it.
    EXPECT_EQ(TempDir::Read(dir.File("fresh/log.txt")), "There is no disc in the source drive. E:\n");
}

TEST(EngineFailureTest, NamesWhatFailedWhyAndOnWhat)
{
    struct Case {
        const char* action;
        const char* subject;
        int code;
        const char* engine;
        const char* detail;
        const char* text;
    };
    // The parts are action, subject, a colon, the engine's text, the detail in brackets and the
    // error number, and empty parts drop out. Code 0 leaves out the number, and a detail without
    // engine text takes that text's place. With neither text nor code the colon goes too, as in
    // "Build process failed /out/img.iso". A detail that already contains the engine's text
    // replaces it, so "Invalid file format" appears once.
    const Case cases[] = {
        {"Cannot add track", "/m/with \"quotes\".wav", 8, "File not found", "",
         "Cannot add track /m/with \"quotes\".wav: File not found (error 8)"},
        {"Prepare process failed", "", 172, "Too big file found in the project (bigger than 2 GB)", "",
         "Prepare process failed: Too big file found in the project (bigger than 2 GB) (error 172)"},
        {"Burn process failed", "disc.iso", 0, "", "A write-error occured.",
         "Burn process failed disc.iso: A write-error occured."},
        {"Cannot add file", "a.bin", 15, "", "", "Cannot add file a.bin: (error 15)"},
        {"Build process failed", "/out/img.iso", 0, "", "", "Build process failed /out/img.iso"},
        {"Cannot add track", "/m/x.wav", 15, "The file has an invalid format.",
         "\"/m/x.wav\": it is not a regular file",
         "Cannot add track /m/x.wav: The file has an invalid format. (\"/m/x.wav\": it is not a regular file) (error "
         "15)"},
        {"Prepare process failed", "/m/a.cue", 160, "Invalid file format", "/m/a.cue: Invalid file format",
         "Prepare process failed /m/a.cue: /m/a.cue: Invalid file format (error 160)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineFailureText(c.action, c.subject, c.code, c.engine, c.detail), c.text);
}

} // namespace UnattendedRunTests
