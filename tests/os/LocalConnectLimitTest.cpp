#include "support/NeverAcceptingSocket.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// The program's connect() on local stream sockets, linked into this binary as into the
// program: a blocking connect() to a socket whose backlog is full fails after the limit
// instead of waiting for ever, and the socket is left as the caller made it.
namespace {

using tavorine::test::NeverAcceptingSocket;

timeval SendTimeout(int socket)
{
    timeval timeout {};
    socklen_t size = sizeof timeout;
    getsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, &size);
    return timeout;
}

class LocalConnectLimitTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_full.Full());
    }

    void TearDown() override
    {
        if (m_socket >= 0)
            close(m_socket);
    }

    int Connect(const NeverAcceptingSocket& listener, int flags = 0)
    {
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
        return connect(m_socket, listener.Address(), listener.AddressLength());
    }

    QTemporaryDir m_folder;
    NeverAcceptingSocket m_full { m_folder.filePath("full") };
    int m_socket { -1 };
};

TEST_F(LocalConnectLimitTest, ABlockingConnectToAFullBacklogFailsWithEagainAndLeavesNoSendTimeout)
{
    EXPECT_EQ(Connect(m_full), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(SendTimeout(m_socket).tv_sec, 0);
    EXPECT_FALSE(fcntl(m_socket, F_GETFL) & O_NONBLOCK);
}

TEST_F(LocalConnectLimitTest, ASocketWithRoomConnectsAndKeepsNoSendTimeout)
{
    NeverAcceptingSocket roomy(m_folder.filePath("roomy"), NeverAcceptingSocket::Backlog::Room);
    EXPECT_EQ(Connect(roomy), 0);
    EXPECT_EQ(SendTimeout(m_socket).tv_sec, 0);
}

TEST_F(LocalConnectLimitTest, ASocketsOwnSendTimeoutIsKept)
{
    m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval own { 1, 0 };
    ASSERT_EQ(setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &own, sizeof own), 0);
    EXPECT_EQ(connect(m_socket, m_full.Address(), m_full.AddressLength()), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(SendTimeout(m_socket).tv_sec, 1);
}

TEST_F(LocalConnectLimitTest, ANonBlockingConnectStillFailsAtOnce)
{
    EXPECT_EQ(Connect(m_full, SOCK_NONBLOCK), -1);
    EXPECT_EQ(errno, EAGAIN);
}

}
