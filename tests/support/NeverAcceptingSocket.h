/*
 * Builds a unix-socket listener and fills its queue of pending connections with non-blocking
 * clients that stay open until destruction. Tests connect to Address() and should check Full()
 * first. If any setup step fails, the constructor returns early, the queue stays unfilled and
 * Full() stays false.
 */
#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tavorine::test {

// A listening unix socket that never accepts, with its backlog filled (unless asked for
// room), so that a blocking connect() to it waits for ever.
class NeverAcceptingSocket {
public:
    enum class Backlog { Full, Room };

    explicit NeverAcceptingSocket(const QString& path, Backlog backlog = Backlog::Full)
    {
        m_address.sun_family = AF_UNIX;
        // Copying one byte short of the buffer keeps the path NUL-terminated, because m_address
        // starts zeroed; a longer path is cut off.
        std::strncpy(m_address.sun_path, path.toLocal8Bit().constData(), sizeof m_address.sun_path - 1);
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // With Full, a backlog of 0 asks for the shortest queue so few clients fill it; any
        // failure here returns early.
        if (m_listener < 0 || bind(m_listener, Address(), AddressLength()) != 0 || listen(m_listener, backlog == Backlog::Full ? 0 : 8) != 0)
            return;
        if (backlog == Backlog::Room)
            return;
        while (true) {
            int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (connect(client, Address(), AddressLength()) != 0) {
                // A non-blocking client fails at once instead of waiting; EAGAIN means the queue
                // is full, and any other error leaves Full() false.
                m_full = errno == EAGAIN;
                close(client);
                return;
            }
            // The client is kept open, since closing it would free its slot in the queue.
            m_waiting.push_back(client);
        }
    }
    ~NeverAcceptingSocket()
    {
        for (int client : m_waiting)
            close(client);
        if (m_listener >= 0)
            close(m_listener);
    }
    NeverAcceptingSocket(const NeverAcceptingSocket&) = delete;
    NeverAcceptingSocket& operator=(const NeverAcceptingSocket&) = delete;

    bool Full() const { return m_full; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t AddressLength() const { return sizeof m_address; }

private:
    sockaddr_un m_address {};
    int m_listener { -1 };
    std::vector<int> m_waiting;
    bool m_full { false };
};

}
