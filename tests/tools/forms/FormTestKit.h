// A main form over the fake engine with the fake services, for the shared
// forms' presenter tests.
#pragma once

#include <gtest/gtest.h>

#include "tests/fakeengine/FakeEngineControl.h"
#include "tests/tools/FakeEngineKit.h"
#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/forms/MainFormContract.h"

// Runs a main form contract on the engine that the base fixture starts. SetUp brings up the base
// first because the form is built from *m_sdk, and only then attaches m_log. A test fills the
// drive list with ListDrives or loads a disc with SetDisc, then works on m_main and looks at the
// logs.
class FormTest : public FakeEngineTest {
protected:
    void SetUp() override
    {
        FakeEngineTest::SetUp();
        m_main = std::make_unique<Quorvex::TMainFormContract>(*m_sdk, m_fakes.services);
        m_main->AttachLog(&m_log);
    }

    void TearDown() override
    {
        // Goes before the base teardown, because the form was built on the SDK of the base
        // fixture.
        m_main.reset();
        FakeEngineTest::TearDown();
    }

    // Lists the drives and selects the one at that index.
    void ListDrives(const char* names, int selected = 0)
    {
        SetDevices(names, "");
        Activate();
        // A failed assertion returns from this helper only; the calling test runs on with no
        // drives listed.
        ASSERT_TRUE(m_sdk->GetDevices());
        m_main->DriveItems().clear();
        // Engine entries count from 1, DriveItems from 0, so entry 1 becomes item 0. The names are
        // narrowed one unit at a time, so only plain ASCII names survive unchanged.
        for (std::int32_t i = 1; i <= m_sdk->DeviceCount(); ++i) {
            std::string item;
            for (char16_t c : m_sdk->GetDevicesEntry(i))
                item.push_back(static_cast<char>(c));
            m_main->DriveItems().push_back(item);
        }
        m_main->SetSelectedDrive(selected);
        ClearLog();
    }

    void SetDisc(const MediumInformation& medium, const std::vector<SessionInformation>& sessions,
                 const std::vector<TrackInformation>& tracks)
    {
        SetDiscFn()(&medium, sessions.data(), static_cast<std::int32_t>(sessions.size()), tracks.data(),
                    static_cast<std::int32_t>(tracks.size()));
    }

    FakeEngine_SetDisc_t SetDiscFn();

    FormFakes::Services m_fakes;
    FormFakes::Log m_log;
    std::unique_ptr<Quorvex::TMainFormContract> m_main;

private:
    FakeEngine_SetDisc_t m_setDisc = nullptr;
};

inline FakeEngine_SetDisc_t FormTest::SetDiscFn()
{
    // Looked up on first use and kept for the rest of the test.
    if (!m_setDisc) {
        // RTLD_NOLOAD returns a handle only when the library is already loaded, so the disc
        // reaches the instance in use and not a second copy. The engine must therefore be up
        // before the first call. The dlclose below gives back just the reference taken here.
        void* module = dlopen(FAKE_KESTROM, RTLD_NOW | RTLD_NOLOAD);
        m_setDisc = reinterpret_cast<FakeEngine_SetDisc_t>(dlsym(module, "FakeEngine_SetDisc"));
        dlclose(module);
    }
    return m_setDisc;
}

// A medium record with a name.
inline MediumInformation Medium(const char16_t* name, int type, int status, int firstSession, int lastSession)
{
    MediumInformation medium{};
    // Stops one short of the array, so the zero from medium{} stays as terminator even for a name
    // that is too long.
    for (int i = 0; name[i] && i < KESTROM_MEDIUM_NAME_CHARS - 1; ++i)
        medium.MediumName[i] = name[i];
    medium.MediumType = static_cast<std::int16_t>(type);
    medium.DiscStatus = status;
    medium.FirstSession = firstSession;
    medium.LastSession = lastSession;
    medium.ExtendedMediumType = -1;
    return medium;
}
