#pragma once
// The read window's document and frame, for its document template (603).

void RegisterReadWindowFactories();
