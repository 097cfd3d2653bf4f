// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole-or-nothing replacement of an output that may be several files (a Shapefile's
// .shp, .shx, .dbf, .prj and .cpg): the new files are made in a temporary folder beside the
// output, and on commit the files of the old set are moved aside into that folder, the new
// ones moved in, and the old ones removed only once every new one is in place. A failure at
// any step moves back what was moved, so the folder holds the old set as it was. Only the
// output's own files are moved or removed: the target, the names the new set brings and the
// format's companions, each by its exact name (on Linux "Trees.SHP" is another file than
// "trees.shp"). A folder is never replaced.

#include <filesystem>
#include <string>
#include <vector>

namespace gis {

class ReplaceFiles {
public:
    // A temporary folder beside target (a link at target is followed), made as
    // filesafety/Beside.h says; Error() says why not, and a folder at target is refused.
    // companions: the names of the files that make up the output's set beside the target, as the
    // format writes them ("trees.dbf", "trees.gpkg-wal"); the target itself always belongs.
    ReplaceFiles(const std::filesystem::path& target, std::vector<std::string> companions);
    // Removes the temporary folder and anything left in it.
    virtual ~ReplaceFiles();
    ReplaceFiles(const ReplaceFiles&) = delete;
    ReplaceFiles& operator=(const ReplaceFiles&) = delete;

    bool Ok() const { return !m_staging.empty(); }
    const std::string& Error() const { return m_error; }
    // Where the new output is made: the staging folder joined with the target's name.
    std::filesystem::path StagingPath() const;
    const std::filesystem::path& Staging() const { return m_staging; }
    const std::filesystem::path& Target() const { return m_target; }

    // Moves every entry of the staging folder into the target's folder, in place of the old
    // set. The new files get the owner and the permissions of the file they replace. The ending
    // signals (filesafety/EndingSignals.h) wait until the moves are done or undone, so that none
    // ends the program between two of them.
    bool Commit();

protected:
    // One rename of the commit; errno set on failure.
    virtual bool Move(const std::filesystem::path& from, const std::filesystem::path& to);

private:
    bool Fail(const std::string& what, int error);

    std::filesystem::path m_target;
    std::vector<std::string> m_companions;
    std::filesystem::path m_staging;
    std::string m_error;
};

} // namespace gis
