#include "StoreTestUtil.h"
int main() { return 0; }
