#pragma once
// The exit statuses of every zmap command, one meaning each for all of them.

// The command did what it was asked; for a comparison, nothing differs.
inline constexpr int kDone = 0;
// The command ran and has something to show: findings of a check, differences, conflicts, a
// change a dry run would make.
inline constexpr int kFindings = 1;
// An error: the command stopped, and no file has changed.
inline constexpr int kFailed = 2;
