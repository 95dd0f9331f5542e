#pragma once
// The log's word wrap, kept quick for the memory views' long runs of hex digits.
class QPlainTextEdit;

namespace downsight {

// Wraps the log at word boundaries (a word longer than a line anywhere), except while its text
// is hex digits and line ends alone, as the memory views leave it: a run of digits holds no word
// boundary, so breaking it anywhere gives the same lines, without searching the rest of the run
// for a boundary on every line (most of the time a block's 16,384 digits take to show).
void WrapLogAtWords(QPlainTextEdit* log);

}  // namespace downsight
