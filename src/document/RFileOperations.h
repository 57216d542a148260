#pragma once
// Long operations whose own edits come from one thread (a worker's job):
// while one runs, the edits of every other thread are refused as for any
// running operation. PopOperation ends it as usual.
class RFile;

// owner: the QThread that makes the operation's edits.
void PushOwnedOperation(RFile *file, int kind, const void *owner);
