#pragma once

// The little the application logic asks of a top-level window.

namespace quillet {

class Window {
  public:
    virtual ~Window() = default;
    virtual bool isVisible() const = 0;
    // Moves the window to the middle of the screen.
    virtual void center() = 0;
    // Shows the window, in front of the others, as the one that takes the keyboard.
    virtual void makeKeyAndOrderFront() = 0;
};

// Keeps the state and counts the calls.
class HeadlessWindow : public Window {
  public:
    bool isVisible() const override { return visible; }
    void center() override { ++centerCalls; }
    void makeKeyAndOrderFront() override {
        visible = true;
        ++orderFrontCalls;
    }

    bool visible = false;
    int centerCalls = 0;
    int orderFrontCalls = 0;
};

}  // namespace quillet
