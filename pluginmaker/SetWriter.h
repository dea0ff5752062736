#pragma once
// The files of one plug-in set, put into a folder whole or not at all.
//
// Each file is written at once, under a temporary name in the folder, and synced; only when
// all are complete does Commit rename them into place, in the order they were added, then
// sync the folder. Names in the folder are the folder's own entries: a symbolic link (to a
// file elsewhere, or dangling) is never followed and a hard link never written through; the
// new file replaces the entry itself. A failure at any step, or destroying the writer before
// Commit, removes what was written and leaves any earlier files as they were. A killed run
// can leave only temporaries, hidden, named ".NAME.PID-XXXXXX.maker-tmp"; the next writer
// for the same names removes those whose process is gone.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class SetWriter {
public:
    // The steps, in the order a file meets them; the probe sees each before it runs.
    enum class Step { CreateTemp, WriteTemp, SyncTemp, Rename, SyncFolder };
    // Returns 0 to let the step run on file `index` (the order of Add; -1 for the folder), or
    // an errno value it then fails with, as a full or read-only disk would make it fail.
    using Probe = std::function<int(Step, int index)>;

    // folder must exist. replace: whether files already there may be replaced (without it,
    // one that appears while the set is written makes Commit fail, replacing nothing).
    // Throws plm::FileError (Japanese, naming the folder) when the folder cannot be opened.
    SetWriter(std::string folder, bool replace, Probe probe = {});
    ~SetWriter();
    SetWriter(const SetWriter&) = delete;
    SetWriter& operator=(const SetWriter&) = delete;

    // Which of names the folder already holds, as entries of any kind (a link, dangling or
    // not, a folder, a file).
    std::vector<std::string> Present(const std::vector<std::string>& names) const;

    // Writes bytes to a temporary beside name and syncs it. Throws plm::FileError (Japanese,
    // naming the file and the reason) after removing every temporary written so far.
    void Add(const std::string& name, std::span<const uint8_t> bytes);

    // Renames every temporary into place and syncs the folder. On a failure the files already
    // renamed are put back as they were where the file system can exchange names (Linux
    // renameat2), and the rest removed; throws plm::FileError.
    void Commit();

private:
    struct File {
        std::string name, temp;
        bool placed = false, exchanged = false;
    };
    int Check(Step step, int index) const;
    [[noreturn]] void Fail(const std::string& name, int err);
    void Undo();
    void RemoveStale(const std::string& name) const;

    std::string folder_;
    bool replace_;
    Probe probe_;
    int dir_ = -1;
    std::vector<File> files_;
    bool committed_ = false;
};
