#pragma once
// What the print control received for its last preview (and so for a print
// from it), kept for the scenario runner's expect-printed: a script checks a
// printout without a printer. The texts are those the page prints.

#include <QString>

struct PrintDocument;
struct PrintState;

namespace PrintedRead {

// Keeps the document of a preview that opened and the columns it prints.
void record(const PrintState &state, const PrintDocument &document);

// One field of the last document:
//   title1, title2, name, type (the document type), rows (the records; the
//   first block's rows for the two-block report),
//   header:<n>        the n-th text of the header (labels and values in turn, from 0),
//   cell:<row>:<col>  row 0 the printed column captions, the records from 1;
//                     the printed columns from 0 (the first block for the
//                     two-block report, block2:<row>:<col> its second block),
//   foot1:<n>, foot2:<n>  the foot texts.
// False, with the reason in *text, for an unknown field or before any
// preview.
bool field(const QString &name, QString *text);

} // namespace PrintedRead
