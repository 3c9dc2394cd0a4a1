#pragma once
// The string table keeps file-type filters in the "Name|pattern|Name|pattern||" form; the file
// choosers take "Name (pattern);;Name (pattern)".

#include <QString>

// Each name keeps its text; a pattern of "*.*" matches every file here, names without a dot too.
QString FileFilterFromTable(const QString& tableFilter);
