#pragma once

#include <functional>
#include <utility>

namespace fw {

// One event of one control, with at most one bound handler. A handler bound to a window
// method refers to the window without owning it: the window owns the control, and the
// control owns the binding, so nothing forms an ownership cycle.
template<typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void Bind(Handler handler) { m_handler = std::move(handler); }

    template<typename Receiver, typename Method>
    void Bind(Receiver* receiver, Method method)
    {
        m_handler = [receiver, method](Args... args) { (receiver->*method)(std::forward<Args>(args)...); };
    }

    bool IsBound() const { return static_cast<bool>(m_handler); }

    // Calls the handler, if one is bound. Exceptions pass to the caller; the framework's
    // dispatch decides what becomes of them.
    void Raise(Args... args) const
    {
        if (m_handler)
            m_handler(std::forward<Args>(args)...);
    }

private:
    Handler m_handler;
};

}
