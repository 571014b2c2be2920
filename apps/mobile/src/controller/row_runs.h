// A list model's rows that come or go, as runs: each run of adjacent rows is one row change
// for the view, not one change per row.
#pragma once

#include <QList>
#include <utility>

namespace tarnel {

using RowRun = std::pair<qsizetype, qsizetype>;  // first and last row

// The runs of adjacent rows whose `kept` is false, first to last.
inline QList<RowRun> rowRunsNotKept(const QList<bool>& kept) {
  QList<RowRun> runs;
  for (qsizetype row = 0; row < kept.size(); ++row) {
    if (kept[row]) continue;
    if (!runs.isEmpty() && runs.back().second == row - 1) {
      runs.back().second = row;
    } else {
      runs.emplace_back(row, row);
    }
  }
  return runs;
}

}  // namespace tarnel
