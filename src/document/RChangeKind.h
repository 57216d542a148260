#pragma once
// What an edit did to a document's bytes, as its views and owners hear it.

enum class RChangeKind {
    All,       // the whole content was replaced (a reload)
    Delete,    // bytes removed at the position
    Insert,    // bytes added at the position
    Overwrite, // bytes changed in place; nothing moved
};
