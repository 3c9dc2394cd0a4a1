/*
 * Passes bytes both ways between a client and its own connection to the target port, sleeping
 * before each block from the target goes on to the client. Start opens the listening socket and an
 * accept thread, which gives each client a session thread. These threads poll for at most 50 ms at
 * a time so that they notice m_stop, which Stop sets before joining them. The number from Port is
 * usable only after Start has succeeded.
 */
#pragma once
// A relay on 127.0.0.1 in front of a real server that holds back each of the server's answers for
// a while, so a communication stays in each of its states long enough for the user-interface
// thread to see it, however loaded the machine is.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class CSlowRelay
{
public:
    ~CSlowRelay() { Stop(); }

    // False when no port could be opened.
    bool Start(int targetPort, int delayMs)
    {
        m_target = targetPort;
        m_delayMs = delayMs;
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system pick a free port; getsockname reads the chosen one back into the
        // same structure.
        sockaddr_in a = Address(0);
        socklen_t len = sizeof a;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { Accept(); });
        return true;
    }
    // The destructor calls this again, and a second call finds nothing to join or close. m_stop
    // stays set, so one object serves one Start.
    void Stop()
    {
        m_stop = true;
        // Joined before the lock is taken, because the acceptor locks m_mutex to add a session and
        // could otherwise never finish. After this no session can be added.
        if (m_acceptor.joinable())
            m_acceptor.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::thread& t : m_sessions)
            t.join();
        m_sessions.clear();
        if (m_listen >= 0)
            close(m_listen);
        m_listen = -1;
    }
    int Port() const { return m_port; }

private:
    static sockaddr_in Address(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    void Accept()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sessions.emplace_back([this, client] { Relay(client); });
        }
    }
    void Relay(int client)
    {
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Address(m_target);
        if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            char buf[65536];
            while (!m_stop) {
                pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                if (poll(p, 2, 50) <= 0)
                    continue;
                // Hang-ups and errors count as well: with no data left, read returns 0 or less and
                // the session ends.
                if (p[0].revents) {
                    const ssize_t n = read(client, buf, sizeof buf);
                    if (n <= 0 || write(server, buf, n) != n)
                        break;
                }
                if (p[1].revents) {
                    const ssize_t n = read(server, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    // The wait is per block read, up to 64 KB, so two blocks at 150 ms take at
                    // least 300 ms.
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
                    if (write(client, buf, n) != n)
                        break;
                }
            }
        }
        if (server >= 0)
            close(server);
        close(client);
    }

    int m_target = 0;
    int m_delayMs = 0;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_sessions;
};
