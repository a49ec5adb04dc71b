// TLS for every socket of the transport (OpenSSL, TLS 1.3 only).
//
// The server proves itself with its own key and a certificate, usually one
// it made itself on first start; the client does not ask a certificate
// authority but compares the certificate's SHA-256 fingerprint with the one
// it pinned for that server on first contact, as SSH does with host keys.
//
// TlsChannel drives OpenSSL directly on the connected socket (made
// non-blocking), waiting with poll(2), so that every read and write keeps a
// time-out and a thread blocked in a read wakes when another thread shuts the
// socket down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct ssl_st;

namespace karst::remote {

// A server's certificate and private key, PEM.
struct TTlsIdentity {
    std::string CertificatePem;
    std::string KeyPem;
};

// A fresh P-256 key and a self-signed certificate naming `commonName`.
TTlsIdentity MakeSelfSignedIdentity(const std::string& commonName);

// The certificate's SHA-256 fingerprint as 32 upper-case hex pairs joined by
// ':'. Raises Exception when the text holds no certificate.
std::string CertificateFingerprint(const std::string& certificatePem);

// Reads the certificate and the key. When `createWhenMissing` and neither
// file exists, makes a self-signed pair first (both files readable by the
// owner only). Raises Exception with a message naming the file otherwise.
TTlsIdentity LoadTlsIdentity(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile,
                             bool createWhenMissing, const std::string& commonName);

namespace Internal {

class TlsContext;
struct SocketBio;
// The server's context for an identity; raises Exception when the key does
// not belong to the certificate or either cannot be read.
std::shared_ptr<TlsContext> MakeServerContext(const TTlsIdentity& identity);
// The clients' context (one per process): TLS 1.3, the peer checked by its
// fingerprint after the handshake.
std::shared_ptr<TlsContext> ClientContext();

enum class IoStatus { Ok, Closed, Timeout, Failed };

// What frames travel on. The transport's only channel is TlsChannel; the
// benchmarks put a plain socket beside it to measure what TLS costs.
class Channel {
public:
    virtual ~Channel() = default;
    // Reads at least one byte and at most n (timeoutMs -1: no bound).
    // Closed: the peer closed the connection.
    virtual IoStatus ReadSome(std::uint8_t* out, std::size_t n, std::size_t& got, int timeoutMs, std::string& error) = 0;
    // Sends all bytes; false with `error` set on failure.
    virtual bool WriteAll(const std::uint8_t* data, std::size_t size, std::string& error) = 0;
};

// One TLS connection on a connected socket, which the caller keeps owning.
class TlsChannel : public Channel {
public:
    TlsChannel(std::shared_ptr<TlsContext> context, int fd);
    ~TlsChannel() override;
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // The handshake, as server or as client, within timeoutMs (-1: no bound).
    bool Accept(int timeoutMs, std::string& error);
    bool Connect(int timeoutMs, std::string& error);
    IoStatus ReadSome(std::uint8_t* out, std::size_t n, std::size_t& got, int timeoutMs, std::string& error) override;
    bool WriteAll(const std::uint8_t* data, std::size_t size, std::string& error) override;
    // A write fails once the peer has taken no byte for this long, so that
    // a peer that stops reading cannot hold the writer (-1, the default:
    // no bound).
    void SetWriteStallLimitMs(int ms);
    // The fingerprint of the peer's certificate; empty when it sent none.
    std::string PeerFingerprint() const;
    int Fd() const { return fd_; }

private:
    bool handshake(bool server, int timeoutMs, std::string& error);
    std::unique_ptr<SocketBio> bio_;
    ::ssl_st* ssl_ = nullptr;
    std::shared_ptr<TlsContext> context_;
    int fd_;
};

} // namespace Internal
} // namespace karst::remote
