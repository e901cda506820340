// The accuracy tables, printed to standard output as Markdown.
#pragma once

namespace peers {

void printAccuracyTables();

}  // namespace peers
