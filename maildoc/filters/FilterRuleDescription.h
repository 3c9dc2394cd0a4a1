#pragma once
// A filter rule in words, one line per list entry, as the wizard's last page shows it.
// UI thread only (folder names come from the open profile's folder tree).

#include "maileng/Types.h"

#include <QString>
#include <QStringList>

class CFilterRule;

// The name of the folder a rule files into; false (name empty) when no profile is open or the
// folder does not exist.
bool GetFilterFolderName(FolderID folder, QString& name);

QStringList DescribeFilterRule(const CFilterRule& rule);
