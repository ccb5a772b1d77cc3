/*
 * Lets a test watch which tree hooks are called, with which arguments and in which order. Each
 * hook passes its arguments to Record, which appends a HookCall to calls and returns hookResult.
 * The hooks leave the tree itself unchanged. The other overrides answer from public fields or with
 * constants and are not recorded.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/projects/IProject.h"

// A project whose tree hooks record their calls and return a set result;
// its answers to the lower layers are plain fields.
class FakeProject : public Projects::IProject {
public:
    // Fields a hook has no argument for stay null, empty or zero. The pointers are borrowed from
    // the tree: they serve to compare identity, and must not be followed once the tree has dropped
    // the object.
    struct HookCall {
        std::string hook;
        FileSys::Directory* directory = nullptr; // destination, parent or old parent
        FileSys::FSObject* object = nullptr;     // the child or object the hook gets
        FileSys::Directory* target = nullptr;    // renames
        KString text1, text2, text3;             // paths, names and masks in argument order
        std::int64_t value1 = 0, value2 = 0;     // flags, bits, offset, length
    };

    explicit FakeProject(CallBacks* callbacks = nullptr) : Projects::IProject(callbacks) {}

    int SetDefaultOptions() override { return 0; }
    int SetIgnoreFileExist(bool) override { return 0; }
    int GetProjectType() override { return projectType; }
    // Stays with the ISO options even when a test sets projectType to something else.
    std::uint32_t GetSupportedOptions() override { return Projects::SupportedOptionsOf(Projects::kProjectISO); }
    bool IsMediumSupported(DrvLib::MediumType) override { return true; }
    std::uint64_t GetImageSize() override { return 0; }
    int Prepare(DrvLib::MMDevice*) override { return 0; }
    int CreateBurnTasks(DrvLib::MMDevice*, std::unique_ptr<TaskList>&) override { return 0; }
    std::uint8_t GetImageTargetKinds() override { return imageTargetKinds; }
    void GetOptions(Projects::ProjectOptions& out) override { out = options; }
    int GetFileTimeEx(Projects::FileTimeEx& out) override
    {
        out = fileTimes;
        return 0;
    }

    int OnAddDir(FileSys::Directory* destination, const KString& sourceFolder, const KString& mask,
                 std::uint32_t attributeFilter, bool recursive, int savePathMode) override
    {
        // Two arguments share value2: the lowest bit is recursive and the rest is savePathMode.
        // Mode 2 gives 5 when recursive and 4 when not.
        return Record("OnAddDir", destination, nullptr, nullptr, sourceFolder, mask, KString(), attributeFilter,
                      (recursive ? 1 : 0) + 2 * savePathMode);
    }
    int OnCreateDir(FileSys::Directory* parent, const KString& name) override
    {
        return Record("OnCreateDir", parent, nullptr, nullptr, name);
    }
    int OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child) override
    {
        // The iterator is dereferenced here, so it must point at a child and not at the end.
        // Recording the object instead keeps the entry comparable after the iterator is gone.
        return Record("OnRemoveDir", parent, *child);
    }
    int OnRenameDir(FileSys::Directory* oldParent, FileSys::Directory::iterator child, FileSys::Directory* target,
                    const KString& newName) override
    {
        // The old parent is recorded as directory and the new one as target.
        return Record("OnRenameDir", oldParent, *child, target, newName);
    }
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override
    {
        return Record("OnAddFile", destination, nullptr, nullptr, sourcePath, name, KString(), savePathMode);
    }
    int OnAddFileEx(FileSys::Directory* destination, const KString& sourcePath, const KString& name, int savePathMode,
                    std::int64_t offset, std::int64_t length) override
    {
        (void)savePathMode;
        // Offset and length take up both number fields, so savePathMode is not recorded here,
        // unlike in OnAddFile, where it is value1.
        return Record("OnAddFileEx", destination, nullptr, nullptr, sourcePath, name, KString(), offset, length);
    }
    int OnRemoveFile(FileSys::Directory* parent, FileSys::Directory::iterator child) override
    {
        return Record("OnRemoveFile", parent, *child);
    }
    int OnRenameFile(FileSys::Directory* oldParent, FileSys::Directory::iterator child, FileSys::Directory* target,
                     const KString& newName) override
    {
        return Record("OnRenameFile", oldParent, *child, target, newName);
    }
    int OnSetFileAttr(FileSys::FSObject* object, std::uint32_t attributes) override
    {
        return Record("OnSetFileAttr", nullptr, object, nullptr, KString(), KString(), KString(), attributes);
    }
    int OnSetFileTimes(FileSys::FSObject* object, const FileSys::FileTimes& times) override
    {
        // Only the modification time is recorded; a change to the other times does not show in
        // calls.
        return Record("OnSetFileTimes", nullptr, object, nullptr, KString(), KString(), KString(), times.modification);
    }

    int projectType = Projects::kProjectISO;
    std::uint8_t imageTargetKinds = 3;
    Projects::ProjectOptions options;
    Projects::FileTimeEx fileTimes{};
    // Shared by all hooks. A call is recorded whatever the result, so a test of a refusing hook
    // can still check its arguments.
    int hookResult = 0;
    std::vector<HookCall> calls;

private:
    // The defaults let a hook stop at its last meaningful argument. The entry is added before the
    // result is returned.
    int Record(const char* hook, FileSys::Directory* directory = nullptr, FileSys::FSObject* object = nullptr,
               FileSys::Directory* target = nullptr, const KString& text1 = KString(), const KString& text2 = KString(),
               const KString& text3 = KString(), std::int64_t value1 = 0, std::int64_t value2 = 0)
    {
        HookCall call;
        call.hook = hook;
        call.directory = directory;
        call.object = object;
        call.target = target;
        call.text1 = text1;
        call.text2 = text2;
        call.text3 = text3;
        call.value1 = value1;
        call.value2 = value2;
        calls.push_back(call);
        return hookResult;
    }
};
