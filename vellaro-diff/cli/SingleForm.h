// The form of one comparison: a pair of pictures (by colour, or by the
// game's rule), or one capture of the game window. Its outputs are files
// named by the options.
#pragma once

#include "vellaro-diff/cli/Form.h"
#include "vellaro-diff/cli/Options.h"

class SingleForm : public Form {
public:
    explicit SingleForm(const CliOptions& options) : m_options(options) {}

    bool Prepare(std::vector<Job>* jobs, OutputSet* outputs, RunTrouble* trouble) override;
    int Workers(size_t) const override { return 1; }
    vd_options OptionsFor(const Job& job) const override;
    bool Stage(size_t index, Job* job, OutputSet* outputs, RunTrouble* trouble) override;
    bool Finish(const std::vector<Job>&, OutputSet*, RunTrouble*) override { return true; }
    Outcome Print(const std::vector<Job>& jobs) const override;

    // Pictures given as bytes (the server's), in place of the files named "-".
    void SetBytes(const GivenBytes& given) { m_given = given; }

private:
    const CliOptions& m_options;
    GivenBytes m_given;
};
