// What the disc tools' tests share: emulated recorders declared in a
// drive-set file, discs burned onto them by Brasko's program, message boxes
// answered by the test, and a program started from its command line.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/TempDir.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/SettingsFile.h"
#include "tools/framework/TextLookup.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/qt/QtEventDispatcher.h"
#include "tools/framework/qt/forms/QtFormRunner.h"
#include "tools/framework/qt/forms/QtFormServices.h"

namespace DiscToolKit {

namespace fs = std::filesystem;
using namespace Quorvex;

inline void Write(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Message boxes answered with OK; every text is kept.
class AnsweredMessages : public IMessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageKind kind, MessageButtons) override
    {
        shown.push_back(text);
        kinds.push_back(kind);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> shown;
    std::vector<MessageKind> kinds;
};

class CopiedText : public IClipboard {
public:
    void SetText(const std::string& value) override { text = value; }
    std::string text;
};

// The engine library with the Qt services, as a program builds them.
class Engine {
public:
    explicit Engine(bool burningDevicesOnly)
        : sdk(m_dispatcher), services{messages,       m_set.timers, m_set.workers, m_set.system,
                                      ProgramTexts(), {},           &m_set.files}
    {
        sdk.SetDLLName(KESTROM_LIBRARY);
        sdk.SetBurningDevicesOnly(burningDevicesOnly);
    }
    ~Engine()
    {
        if (sdk.Active())
            sdk.SetActive(false);
        m_dispatcher->Close();
    }

    AnsweredMessages messages;

private:
    std::shared_ptr<QtEventDispatcher> m_dispatcher = std::make_shared<QtEventDispatcher>();

public:
    TQuorvexSDK sdk;

private:
    QtFormServiceSet m_set;

public:
    FormServices services;
    QtFormRunner forms;
};

class DiscToolTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        unsetenv("KORVANE_DRIVE_LETTERS");
    }

    // Emulated recorders, one section each ("[E:]\n...").
    void Drives(const std::string& sections)
    {
        Write(m_dir.Path() / "drives.txt", sections);
        setenv("KORVANE_DRIVES", m_dir.File("drives.txt").c_str(), 1);
    }

    // One recorder E: writing every kind the tests use, with that medium.
    void Drive(const std::string& medium, const std::string& state = "blank", const std::string& extra = {})
    {
        Drives("[E:]\nvendor = ACME\nproduct = DISC WRITER\nrevision = 1.50\nserial = SN77\n"
               "writes = CD-R CD-RW DVD-R DVD-RW DVD+R DVD+RW BD-R BD-RE\nmedium = " +
               medium + "\nstate = " + state + "\nbacking = disc.img\n" + extra);
    }

    std::string Image() const { return m_dir.File("disc.img"); }

    // Burns the folder's contents with Brasko's program (ISO+UDF, or UDF
    // alone); multi continues the disc with a new session.
    bool Burn(const std::string& folder, const std::string& label, const std::string& type = "DATA", bool multi = false)
    {
        // The disc stays in the drive for the tool under test.
        TSettingsFile settings;
        settings.Load();
        settings.WriteString("Korvane", "Eject", "0");
        EXPECT_TRUE(settings.Save());
        const CommandResult result =
            RunCommand("QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(BRASKO_PROGRAM) + " " + type + " " +
                       ShellQuote(folder + "/*") + " E " + (multi ? "-BM " : "-B ") + label + " -X 2>&1");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.exitCode == 0;
    }

    // Starts a program with the emulated drives and sees that it is still
    // running once it has shown its window and read the drives; a start-up
    // failure, a crash or an exit would end it before that.
    void ExpectProgramStarts(const char* program)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QString::fromLatin1(program), {});
        ASSERT_TRUE(process.waitForStarted(10000));
        EXPECT_FALSE(process.waitForFinished(4000)) << process.readAll().toStdString();
        process.kill();
        process.waitForFinished(10000);
    }

    TempDir m_dir;
};

inline void Snap(QWidget& window, const char* name)
{
    QDir().mkpath(QStringLiteral(KORVANE_SCREENSHOTS));
    const QString file = QStringLiteral(KORVANE_SCREENSHOTS "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

} // namespace DiscToolKit
