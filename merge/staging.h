// Merging more inputs than one pass holds: a list of more than 256 lines is split into
// groups of 256, each group is merged by a child run of the same program, and the
// list of the group results (the staging list) takes the place of the list file. When
// the staging list still has more than 256 lines, it is staged again, level after
// level, so the number of inputs has no limit.
//
// Every staged file (group lists, group outputs, staging lists) lives in one private
// folder made inside the list file's folder; it is removed at the end, after a
// failure and on interrupts.
#pragma once

#include <string>
#include <vector>

#include "merge/merge_settings.h"

namespace tw {

constexpr int kInputsPerPass = 256;

// The start of the name of a staging merge's private folder.
constexpr const char* kStagingFolderPrefix = "merge-";

// The name of a staged file made from `path`, inside `folder` (which ends in a
// separator): folder, the first 16 digits of PathDigest(path), and ".%03d" of
// `number` when it is 0 or more. Nothing of a user's file name is part of it, so that
// it can stand on a line of the staging list. Any file of that name is deleted first.
std::string MakeStagedName(const std::string& folder, const std::string& path, int number = -1);

// The child's argument words for one group: group list, group output, the keys this
// run read in normalised bracket form (when there are keys), then "/W" in wide mode,
// "/H" with the header option, "/NoMark", "/UTF8", "/S" and "/U" as this run has them,
// "/Counts" and GroupCountsPath, "/ParentOutput" and this run's temporary output when
// it writes one, and "/I". RunMergeChild adds the hand-off word: the group output is
// this run's own file. A group output thus begins with the header too (and with the
// mark of its inputs' text).
std::vector<std::string> MakeChildArguments(const MergeSettings& settings,
                                            const std::string& groupList,
                                            const std::string& groupOutput);

// The file in which a group's child leaves its counts.
std::string GroupCountsPath(const MergeSettings& settings);

// Stages the list of `settings` when it has more than 256 lines. Every group's child
// must leave its counts; each level's children must read exactly the records the
// level before wrote. The records the first level read from the listed inputs go to
// settings->recordsReadByGroups, those the last level wrote to
// settings->recordsInGroupOutputs, and with the unique option the records the groups
// left out are added to settings->droppedByGroups. Returns the number of groups of the
// first level (0 when no staging was needed), with settings->listPath naming the final
// staging list; -1 after a reported failure (the caller removes the staging folder
// with RemoveStagingFolder).
int StageInputs(MergeSettings* settings);

// After a staged merge: whether the final pass read exactly the records the last
// level's groups wrote; false after an error line.
bool CheckStagedRecordsRead(const MergeSettings& settings, std::int64_t read);

// Removes the private folder of the staged files, when there is one.
void RemoveStagingFolder(MergeSettings* settings);

}  // namespace tw
