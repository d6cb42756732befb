/*
 * Runs one comparison: Prepare checks the requested output names and queues a single job,
 * OptionsFor turns the command's options into the library's options, Stage reports the job's
 * trouble or hands its pictures to the output set, and Print renders the one result as text. Each
 * step walks the same table of wanted files, built fresh from the options each time, so the five
 * outputs are always handled in one order. Bytes set through SetBytes stand in for the inputs and
 * the mask read from files, and name them in messages.
 */
#include "vellaro-diff/cli/SingleForm.h"

#include <cstdio>

#include "vellaro-diff/cli/ResultText.h"
#include "vellaro-diff/io/PictureFile.h"

namespace {

// One file the run writes: the option's path, and the result's picture.
struct Wanted {
    // Refers into the options the table was built from, so a Wanted must not outlive them; an
    // empty path means the output was not asked for.
    const std::string& path;
    // Member pointers pick the library option that receives the format code and the result field
    // that holds the encoded picture, so one loop serves all five outputs.
    int vd_options::*format;
    vd_bytes vd_result::*picture;
    // Passed with the path to FormatOfName; set for the marks and the difference map only.
    bool grey;
};

std::vector<Wanted> WantedFiles(const CliOptions& o)
{
    return {{o.diff, &vd_options::diff_format, &vd_result::diff, false},
            {o.annotate, &vd_options::annotated_format, &vd_result::annotated, false},
            {o.marks, &vd_options::marks_format, &vd_result::marks, true},
            {o.diffMap, &vd_options::diffmap_format, &vd_result::diffmap, true},
            {o.overlay, &vd_options::overlay_format, &vd_result::overlay, false}};
}

int FormatCode(PictureFormat format)
{
    // Any format other than PNG or PGM gets the BMP code.
    return format == PictureFormat::kPng   ? VD_FORMAT_PNG
           : format == PictureFormat::kPgm ? VD_FORMAT_PGM
                                           : VD_FORMAT_BMP;
}

// The name a picture goes by in a message: its path, or which it is.
std::string NameOf(const std::string& path, const Bytes& bytes, const char* which)
{
    // For example, which "left" with given bytes yields "the left picture's bytes"; otherwise the
    // path is the name.
    return bytes.Given() ? std::string("the ") + which + " picture's bytes" : path;
}

}  // namespace

bool SingleForm::Prepare(std::vector<Job>* jobs, OutputSet*, RunTrouble* trouble)
{
    for (const Wanted& w : WantedFiles(m_options)) {
        // When vd_reads_png reports false, a PNG output name is refused before any job is queued,
        // so no comparison runs for an output that could not be written.
        if (!w.path.empty() && FormatOfName(w.path, w.grey) == PictureFormat::kPng && !vd_reads_png()) {
            return trouble->Say(VD_TROUBLE_BAD_ARGUMENT, "output", w.path, "this build writes BMP only");
        }
    }
    Job job;
    job.left = m_options.inputs[0];
    // A capture has only one input, so the right name stays empty.
    job.right = m_options.Capture() ? "" : m_options.inputs[1];
    job.leftBytes = m_given.left;
    job.rightBytes = m_given.right;
    jobs->push_back(std::move(job));
    return true;
}

vd_options SingleForm::OptionsFor(const Job&) const
{
    vd_options options = m_options.compare;
    for (const Wanted& w : WantedFiles(m_options)) {
        if (!w.path.empty()) {
            // Each requested output's format follows its file name; outputs not asked for keep
            // what m_options.compare holds.
            options.*w.format = FormatCode(FormatOfName(w.path, w.grey));
        }
    }
    // Given mask bytes take the place of the mask path: the path is cleared and the bytes and
    // their size are passed instead.
    if (m_given.mask.Given()) {
        options.mask_path = nullptr;
        options.mask_data = m_given.mask.data;
        options.mask_size = m_given.mask.size;
    }
    return options;
}

bool SingleForm::Stage(size_t, Job* job, OutputSet* outputs, RunTrouble* trouble)
{
    const vd_result* r = job->result.get();
    // A missing result is reported as out of memory, naming no input.
    if (r == nullptr) {
        return trouble->Say(VD_TROUBLE_TOO_LARGE, "", "", "out of memory");
    }
    if (r->status == VD_TROUBLE) {
        // The trouble is charged to the input the library names, by path or as given bytes; any
        // other value names no input.
        switch (r->trouble_input) {
        case VD_INPUT_LEFT:
            return trouble->Say(r->trouble_kind, "left", NameOf(job->left, job->leftBytes, "left"),
                                r->problem);
        case VD_INPUT_RIGHT:
            return trouble->Say(r->trouble_kind, "right", NameOf(job->right, job->rightBytes, "right"),
                                r->problem);
        case VD_INPUT_MASK:
            return trouble->Say(r->trouble_kind, "mask", NameOf(m_options.mask, m_given.mask, "mask"),
                                r->problem);
        default:
            return trouble->Say(r->trouble_kind, "", "", r->problem);
        }
    }
    for (const Wanted& w : WantedFiles(m_options)) {
        const vd_bytes& bytes = r->*w.picture;
        std::string problem;
        // Files are added in table order, and the first one the output set refuses ends the stage
        // with a write trouble.
        if (!w.path.empty() && !outputs->AddFile(w.path, bytes.data, bytes.size, &problem)) {
            return trouble->Say(VD_TROUBLE_CANNOT_WRITE, "output", w.path, problem);
        }
    }
    return true;
}

Outcome SingleForm::Print(const std::vector<Job>& jobs) const
{
    // Prepare queues exactly one job, so only the first is read.
    const vd_result& r = *jobs[0].result;
    Outcome o;
    o.status = r.status;
    // JSON takes precedence over the colour rule's text, with a newline added; the assistant's
    // text is the fallback.
    o.out = m_options.json          ? std::string(r.json, r.json_size) + "\n"
            : m_options.ColorRule() ? ColorText(r)
                                    : AssistantText(r);
    return o;
}
