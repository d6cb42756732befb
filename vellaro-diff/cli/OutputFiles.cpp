/*
 * Stages each output under a name beside its target, then moves all of them into place in one
 * Commit, restoring any earlier file or folder if a step fails. AddFile and AddFolder record every
 * output in m_outputs, Place gives paths inside a staged folder, and Commit must come after all of
 * them. An OutputSet destroyed without a successful Commit removes whatever was staged.
 * PathIdentity and OutputsAreDistinct let a caller reject two outputs, or an output and an input,
 * that name one file.
 */
#include "vellaro-diff/cli/OutputFiles.h"

#include <filesystem>
#include <system_error>

#include "vellaro-diff/io/PictureFile.h"

#ifdef _WIN32
// (The system's own call: not every C runtime for Windows on ARM has _getpid.)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#define VELLARO_PROCESS_ID GetCurrentProcessId()
#else
#include <unistd.h>
#define VELLARO_PROCESS_ID getpid()
#endif

namespace fs = std::filesystem;

namespace {

// A name beside `path` that no other run of the tool uses at the same time.
std::string Beside(const std::string& path, const char* what)
{
    // The process id keeps two runs on the same target apart: "out.png" with what "part" in
    // process 4242 becomes "out.png.part-4242".
    return path + "." + what + "-" + std::to_string(VELLARO_PROCESS_ID);
}

void RemoveQuietly(const std::string& path)
{
    std::error_code ignored;
    // remove_all serves both staged files and staged folders; every error, a missing path
    // included, is ignored.
    fs::remove_all(path, ignored);
}

}  // namespace

OutputSet::~OutputSet()
{
    // After a successful Commit the staged names no longer exist, so only an uncommitted set has
    // anything to remove.
    if (!m_committed) {
        for (const Output& o : m_outputs) {
            RemoveQuietly(o.staged);
        }
    }
}

bool OutputSet::AddFile(const std::string& path, const uint8_t* data, size_t size, std::string* problem)
{
    std::error_code error;
    if (fs::is_directory(path, error)) {
        *problem = "is a folder";
        return false;
    }
    Output o;
    o.target = path;
    o.staged = Beside(path, "part");
    // Recorded before the write, so a partly written staged file is still removed by the
    // destructor or Undo when the write fails.
    m_outputs.push_back(o);
    if (!WriteFileBytes(o.staged, data, size)) {
        *problem = "cannot write";
        return false;
    }
    return true;
}

bool OutputSet::AddFolder(const std::string& path, size_t* index, std::string* problem)
{
    Output o;
    o.target = path;
    o.staged = Beside(path, "part");
    // Clears a leftover staged folder of the same name so the new one starts empty.
    RemoveQuietly(o.staged);
    std::error_code error;
    // create_directories returns false when the folder already exists, so a leftover that could
    // not be removed also counts as failure.
    if (!fs::create_directories(o.staged, error) || error) {
        *problem = "cannot make a folder beside it (" + error.message() + ")";
        return false;
    }
    *index = m_outputs.size();
    m_outputs.push_back(o);
    return true;
}

std::string OutputSet::Place(size_t index, const std::string& relative) const
{
    const fs::path place = fs::path(m_outputs[index].staged) / relative;
    std::error_code ignored;
    // Makes the parent folders of a nested name such as "a/b.png"; a failure here shows up when
    // the file is written.
    fs::create_directories(place.parent_path(), ignored);
    return place.string();
}

bool OutputSet::Commit(std::string* failedPath, std::string* problem)
{
    for (Output& o : m_outputs) {
        std::error_code error;
        // symlink_status counts a link as existing even when what it points to is gone, so the
        // link itself is moved aside.
        if (fs::exists(fs::symlink_status(o.target, error))) {
            o.aside = Beside(o.target, "old");
            RemoveQuietly(o.aside);
            // Moving the earlier output aside first means the rename below never lands on an
            // existing name.
            fs::rename(o.target, o.aside, error);
            if (error) {
                // Cleared so Undo does not try to restore an aside that was never made.
                o.aside.clear();
                *failedPath = o.target;
                *problem = "cannot replace it (" + error.message() + ")";
                Undo();
                return false;
            }
        }
        fs::rename(o.staged, o.target, error);
        if (error) {
            *failedPath = o.target;
            *problem = "cannot put it in place (" + error.message() + ")";
            Undo();
            return false;
        }
        // Marks the target as new, so Undo removes it before restoring the earlier one.
        o.placed = true;
    }
    // Set before the asides are removed: from here on the new outputs stay, whatever those
    // removals do.
    m_committed = true;
    for (const Output& o : m_outputs) {
        if (!o.aside.empty()) {
            RemoveQuietly(o.aside);
        }
    }
    return true;
}

// Takes back what the commit did, the last step first: each new output goes,
// each earlier one returns to its name; what was staged is removed.
void OutputSet::Undo()
{
    // Counts down from the last output; the post-decrement test ends at index zero without
    // wrapping the unsigned count.
    for (size_t i = m_outputs.size(); i-- > 0;) {
        Output& o = m_outputs[i];
        if (o.placed) {
            RemoveQuietly(o.target);
            o.placed = false;
        }
        if (!o.aside.empty()) {
            std::error_code ignored;
            fs::rename(o.aside, o.target, ignored);
            o.aside.clear();
        }
        // Outputs the commit never reached still have their staged file or folder, which is
        // removed here.
        RemoveQuietly(o.staged);
    }
}

std::string PathIdentity(const std::string& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) {
        // Without an absolute path the name is compared as given.
        return path;
    }
    // Resolves links and dots in the existing part of the path and keeps the rest as written, so
    // an output not yet made still gets one identity: "./b.png" in /work gives "/work/b.png".
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : resolved).string();
}

bool OutputsAreDistinct(const std::vector<std::pair<std::string, std::string>>& outputs,
                        const std::vector<std::string>& inputs, std::string* error)
{
    // Each output is checked against every earlier one, so the message names the earlier option
    // first, then against every input.
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string identity = PathIdentity(outputs[i].second);
        for (size_t j = 0; j < i; ++j) {
            if (PathIdentity(outputs[j].second) == identity) {
                *error = outputs[j].first + " and " + outputs[i].first + " name the same file '" +
                         outputs[i].second + "'";
                return false;
            }
        }
        for (const std::string& input : inputs) {
            if (PathIdentity(input) == identity) {
                *error = outputs[i].first + " '" + outputs[i].second + "' would overwrite an input";
                return false;
            }
        }
    }
    return true;
}
