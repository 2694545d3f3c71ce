// SPDX-License-Identifier: Apache-2.0
// The command socket with its reply buffer and bounded waits.

#include "commandchannel.h"

namespace lv {

CommandChannel::CommandChannel(SessionState& state, QObject* parent)
    : QObject(parent), m_state(state), m_socket(this), m_buffer(this)
{
    connect(&m_socket, &UdpSocket::dataArrival, this, &CommandChannel::take);
}

void CommandChannel::expectFrom(DevicePeer peer)
{
    m_peer = peer;
    m_strangers = 0;
    // On a shared local port, what other devices send to other exchanges is theirs, not a stranger's.
    if (peer.known())
        m_socket.setSenderFilter([peer](quint32 ip, quint16 port) { return peer.sent(ip, port); });
    else
        m_socket.setSenderFilter({});
}

void CommandChannel::take(const QByteArray& datagram, quint32 senderIPv4, quint16 senderPort)
{
    const bool fromPeer = !m_peer.known() || m_peer.sent(senderIPv4, senderPort);
    if (!fromPeer) {
        ++m_strangers;
        Q_EMIT strangerDatagram(datagram, senderIPv4, senderPort);
        return;
    }
    m_buffer.append(datagram);
    Q_EMIT datagramTaken(datagram);
}

void CommandChannel::beginExchange()
{
    m_socket.renew();
    m_socket.setLocalPort(m_state.localPort);
    m_buffer.clear();
}

void CommandChannel::aimAt(int interfaceIndex, const DevicePeer& device)
{
    m_socket.setInterface(interfaceIndex);
    m_destination = device.destination();
}

QHostAddress CommandChannel::destination() const
{
    return m_destination ? QHostAddress(*m_destination) : m_state.broadcast;
}

bool CommandChannel::send(std::string_view bytes)
{
    m_socket.setRemoteHost(destination());
    m_socket.setRemotePort(m_state.gCmdPort);
    const QByteArray datagram(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const bool sent = m_socket.sendData(datagram);
    Q_EMIT datagramSent(datagram);
    return sent;
}

} // namespace lv
