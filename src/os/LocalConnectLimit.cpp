// Every connect() of the program on a local stream socket that blocks waits a bounded
// time. The bus library (and Xlib) open their sockets with a blocking connect(), which
// against a listening socket whose backlog is full (a bus daemon that hangs and no longer
// accepts) waits for ever; it runs on the toolkit's bus thread, and the end of the
// program waits for that thread. With a send timeout on the socket, the kernel ends such
// a connect() after the timeout with EAGAIN, and the library reports a failed connection.
//
// The program's executable defines connect() itself and exports it, so that it takes the
// place of the C library's for every library of the process; it calls the C library's
// own in turn.

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

constexpr timeval connectLimit { 2, 0 };

using ConnectFunction = int (*)(int, const sockaddr*, socklen_t);

ConnectFunction SystemConnect()
{
    static const auto function = reinterpret_cast<ConnectFunction>(dlsym(RTLD_NEXT, "connect"));
    return function;
}

bool IsBlockingLocalStream(int socket)
{
    int domain = 0;
    int type = 0;
    socklen_t size = sizeof domain;
    if (getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_UNIX)
        return false;
    size = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return false;
    int flags = fcntl(socket, F_GETFL);
    return flags >= 0 && !(flags & O_NONBLOCK);
}

// The socket's own send timeout, or nothing when it has none and the limit applies.
bool HasSendTimeout(int socket, timeval& timeout)
{
    socklen_t size = sizeof timeout;
    return getsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, &size) == 0 && (timeout.tv_sec || timeout.tv_usec);
}

}

extern "C" int connect(int socket, const sockaddr* address, socklen_t length)
{
    ConnectFunction systemConnect = SystemConnect();
    if (!systemConnect) {
        errno = ENOSYS;
        return -1;
    }
    timeval own {};
    if (!IsBlockingLocalStream(socket) || HasSendTimeout(socket, own))
        return systemConnect(socket, address, length);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &connectLimit, sizeof connectLimit);
    int result = systemConnect(socket, address, length);
    int savedErrno = errno;
    // Later writes block as the caller expects.
    timeval none {};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    errno = savedErrno;
    return result;
}
