/*
 * At link time, a strong definition elsewhere replaces this weak one.
 */
#include "PersonListEditors.h"

__attribute__((weak)) bool EditPersonListModal(QWidget*, EPersonListKind) { return false; }
