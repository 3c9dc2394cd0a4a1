#pragma once
// The mailbox window's place among the component's templates.

// Adds the mailbox document and frame makers (template 600) to the component's factories.
void RegisterMailboxWindow();
