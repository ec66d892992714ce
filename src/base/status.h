// The outcome of a computation, handed back to its caller: whether it
// succeeded, and the messages it has for the user in the order they arose
// (a warning may come with a success). Computation fills it; command-level
// code (the shell, dialogs) shows it with show_status, so the user sees the
// same boxes at the end of the command as before.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct StatusMessage {
    std::string text;
    std::string caption;
    bool outcome = false;   // the computation's own word on how it ended, not a step's
};

class Status {
public:
    // A success with nothing to say.
    Status() = default;
    // A failure with its message.
    static Status failure(std::string text, std::string caption)
    {
        Status s;
        s.fail(std::move(text), std::move(caption));
        return s;
    }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    // Records a message that ends the computation.
    void fail(std::string text, std::string caption)
    {
        ok_ = false;
        messages_.push_back({std::move(text), std::move(caption)});
    }
    // Marks a failure whose message the caller already has.
    void fail() { ok_ = false; }
    // Records a message for the user; the computation goes on.
    void warn(std::string text, std::string caption) { messages_.push_back({std::move(text), std::move(caption)}); }
    // The computation's own closing word, after what its steps reported: a
    // failure, or a warning that comes with a success.
    void fail_outcome(std::string text, std::string caption)
    {
        fail(std::move(text), std::move(caption));
        messages_.back().outcome = true;
    }
    void warn_outcome(std::string text, std::string caption)
    {
        warn(std::move(text), std::move(caption));
        messages_.back().outcome = true;
    }
    // Takes a step's messages after its own, and its failure.
    void take(const Status& step)
    {
        messages_.insert(messages_.end(), step.messages_.begin(), step.messages_.end());
        if (!step.ok_)
            ok_ = false;
    }

    const std::vector<StatusMessage>& messages() const { return messages_; }
    // Text of the last message; empty when there is none.
    std::string last_text() const { return messages_.empty() ? std::string() : messages_.back().text; }
    // Text of the last closing word; empty when there is none.
    std::string outcome_text() const
    {
        for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
            if (it->outcome)
                return it->text;
        return std::string();
    }
    // The messages the steps reported, without the closing words.
    Status step_messages() const
    {
        Status s;
        for (const StatusMessage& m : messages_)
            if (!m.outcome)
                s.messages_.push_back(m);
        return s;
    }

private:
    bool ok_ = true;
    std::vector<StatusMessage> messages_;
};

// Shows every message of s, in order, as the warning boxes of the seam.
// Command-level code only.
void show_status(const Status& s);
