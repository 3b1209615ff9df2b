#pragma once
// A Pacer is told at every step of a long job (each folder entry, each file,
// each slice of a large file). It decides when enough time has passed to let
// the caller's event loop breathe, and whether the job should go on.

class Pacer {
public:
    virtual ~Pacer() = default;
    // Returns false when the job should stop as soon as it can.
    virtual bool tick() = 0;
};

// A pacer that never pauses and never stops; for command-line and test use.
class NullPacer final : public Pacer {
public:
    bool tick() override { return true; }
};
