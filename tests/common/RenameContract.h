// One table of what a rename does with the files of a folder. The host runs it
// against the simulated files, the Windows tests against the system's, and
// both must give the same outcome: the settings rely on a rename that never
// takes the place of a file that is there.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace drovaly::contract {

// Direct access to the folder the file system works in.
struct Folder {
    std::function<void(const std::string& name, const std::string& bytes)> write;
    std::function<std::string(const std::string& name)> read;  // "" when missing
    std::function<bool(const std::string& name)> exists;
    std::function<void(const std::string& name)> remove;
};

inline void CheckRename(IFileSystem& files, const Folder& folder) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> before;
        bool renamed;
        FileError error;
        std::vector<std::pair<std::string, std::string>> after;  // "" content: missing
    } rows[] = {
        {"to a free name",
         {{"a.dat", "A"}},
         true,
         FileError::None,
         {{"a.dat", ""}, {"b.dat", "A"}}},
        {"to a name that is taken",
         {{"a.dat", "A"}, {"b.dat", "B"}},
         false,
         FileError::Exists,
         {{"a.dat", "A"}, {"b.dat", "B"}}},
        {"a file that is not there", {}, false, FileError::NotFound, {{"b.dat", ""}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* name : {"a.dat", "b.dat"}) {
            if (folder.exists(name)) folder.remove(name);
        }
        for (const auto& [name, bytes] : row.before) folder.write(name, bytes);
        FileError error = FileError::None;
        EXPECT_EQ(files.Rename("a.dat", "b.dat", error), row.renamed);
        EXPECT_EQ(error, row.error);
        for (const auto& [name, bytes] : row.after) {
            SCOPED_TRACE(name);
            EXPECT_EQ(folder.exists(name), !bytes.empty());
            if (!bytes.empty()) {
                EXPECT_EQ(folder.read(name), bytes);
            }
        }
        for (const char* name : {"a.dat", "b.dat"}) {
            if (folder.exists(name)) folder.remove(name);
        }
    }
}

}  // namespace drovaly::contract
