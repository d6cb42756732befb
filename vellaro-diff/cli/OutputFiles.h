// The outputs of one run, written all or nothing. Files are written beside
// their targets and folders filled under another name; at the end each
// earlier file or folder of an output's name is moved aside, the new one
// put in its place, and only when every output is in place are the earlier
// ones removed. When any step fails, everything goes back as it was. Nothing
// is ever renamed over an existing name, so the same steps are safe on
// every platform's file system.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class OutputSet {
public:
    OutputSet() = default;
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Writes a file's bytes beside `path`. False (and why) when it cannot.
    bool AddFile(const std::string& path, const uint8_t* data, size_t size, std::string* problem);
    // Makes an empty folder beside `path` and returns its index for Place().
    bool AddFolder(const std::string& path, size_t* index, std::string* problem);
    // Where file `relative` of folder `index` is written now (parent folders are made).
    std::string Place(size_t index, const std::string& relative) const;

    // Puts every output in place, or none. On failure names the output and why.
    bool Commit(std::string* failedPath, std::string* problem);

private:
    struct Output {
        std::string target;
        std::string staged;
        std::string aside;  // the earlier one while the commit runs; empty when there was none
        bool placed = false;
    };
    void Undo();

    std::vector<Output> m_outputs;
    bool m_committed = false;
};

// The same file or folder under any spelling of its name ("a/../b.png",
// "./b.png", a link): the absolute path with links and dots resolved as far
// as the path exists.
std::string PathIdentity(const std::string& path);

// Checks that no two of `outputs` (option, path) name the same file and that
// none names one of `inputs`. On a clash returns false with one line that
// names both options in `error`.
bool OutputsAreDistinct(const std::vector<std::pair<std::string, std::string>>& outputs,
                        const std::vector<std::string>& inputs, std::string* error);
