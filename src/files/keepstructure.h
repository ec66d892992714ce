// A copy of everything that makes up the current structure, taken before a
// replacing read empties the tables, so that a file that turns out to be
// unreadable gives the user back the structure they had: its atoms, lists,
// restraints and view, the atom selection and the picked bonds.
#pragma once

#include <memory>

class KeptStructure {
public:
    // Copies the current structure and its view.
    KeptStructure();
    ~KeptStructure();
    KeptStructure(const KeptStructure&) = delete;
    KeptStructure& operator=(const KeptStructure&) = delete;

    // Puts the copied structure and view back.
    void restore() const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};
