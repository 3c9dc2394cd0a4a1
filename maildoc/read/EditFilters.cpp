/*
 * A strong definition linked into the program replaces this weak one.
 */
#include "EditFilters.h"

__attribute__((weak)) bool EditFilterRulesModal(QWidget*, CFilterRules*) { return false; }
