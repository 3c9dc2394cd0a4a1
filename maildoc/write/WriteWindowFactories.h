#pragma once
// The write window's document and frame, for its document template (604).

void RegisterWriteWindowFactories();
