// TLS 1.3 over OpenSSL: identities (key and self-signed certificate),
// fingerprints, contexts and the channel that frames travel on.
#include "Tls.h"
#include "platform/core/Exceptions.h"
#include <algorithm>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <cstdint>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karst::remote {

namespace {

// Takes the oldest error in the thread's OpenSSL queue and drops the rest, so leftovers are not
// blamed on a later call. An empty queue gives the fixed text, so the result is never empty.
std::string opensslError()
{
    char buf[256];
    unsigned long e = ERR_get_error();
    if (e == 0)
        return "TLS error";
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return buf;
}

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

std::string bioText(BIO* b)
{
    // The pointer leads into the BIO's own memory, so the text is copied before the caller frees
    // the BIO.
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// Returns null for text that does not parse. The error queue is emptied then, because
// SSL_get_error also looks at that queue and would misjudge a later call. The BIO reads pem in
// place, so pem must outlive it.
X509Ptr readCertificate(const std::string& pem)
{
    BioPtr b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    X509Ptr x(PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr));
    if (!x)
        ERR_clear_error();
    return x;
}

KeyPtr readKey(const std::string& pem)
{
    BioPtr b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    KeyPtr k(PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr));
    if (!k)
        ERR_clear_error();
    return k;
}

// Hashes the certificate's binary encoding, so the layout of the PEM text has no effect. The 32
// digest bytes become 64 upper-case hex digits with 31 colons, 95 characters in all; a pinned
// fingerprint has to be compared in this form.
std::string fingerprintOf(X509* x)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(x, EVP_sha256(), md, &n) != 1)
        throw Exception("无法计算证书指纹：" + opensslError());
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        if (i)
            out += ':';
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// Binary mode keeps the bytes as stored. An empty file gives an empty string, which the PEM
// readers then turn down.
std::string readFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    if (!f)
        throw Exception("无法读取文件 " + p.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes a new file readable by the owner only; never replaces one.
void writeOwnerOnly(const std::filesystem::path& p, const std::string& text)
{
    // O_EXCL makes the open fail when the file exists, so a key in use is not overwritten. The
    // mode is given at creation, which leaves no moment when other users could read the key.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Exception("无法创建文件 " + p.string() + "：" + std::strerror(errno));
    std::size_t done = 0;
    // One write may take only part of the text; the loop goes on from the first byte not yet
    // written.
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // The text is taken before close, which may change errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            throw Exception("无法写入文件 " + p.string() + "：" + why);
        }
        done += static_cast<std::size_t>(w);
    }
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// Makes a P-256 key and a certificate signed with that same key, and returns both as PEM text.
// Nothing is written to disk here; LoadTlsIdentity does that.
TTlsIdentity MakeSelfSignedIdentity(const std::string& commonName)
{
    KeyPtr key(EVP_EC_gen("P-256"));
    X509Ptr x(X509_new());
    if (!key || !x)
        throw Exception("无法生成服务器的密钥：" + opensslError());
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(x.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the serial fits in 16 bytes as a positive ASN.1 integer, without an
    // extra leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
    BN_free(bn);
    // Validity starts a day back, so a machine whose clock runs somewhat behind does not see a
    // certificate from the future.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 30L * 365 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(x.get());
    const std::string cn = commonName.empty() ? std::string("Hubrex") : commonName.substr(0, 64);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate requires. Signing comes
    // last because the signature covers the fields set before it.
    X509_set_issuer_name(x.get(), name);
    X509_set_pubkey(x.get(), key.get());
    if (X509_sign(x.get(), key.get(), EVP_sha256()) <= 0)
        throw Exception("无法生成服务器的证书：" + opensslError());
    TTlsIdentity id;
    BioPtr cb(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(cb.get(), x.get());
    id.CertificatePem = bioText(cb.get());
    BioPtr kb(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key text is unencrypted; the file's owner-only mode is what
    // protects it.
    PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    id.KeyPem = bioText(kb.get());
    return id;
}

std::string CertificateFingerprint(const std::string& certificatePem)
{
    X509Ptr x = readCertificate(certificatePem);
    if (!x)
        throw Exception("不是有效的证书（PEM 格式）");
    return fingerprintOf(x.get());
}

// Makes a new pair only when both files are missing. If just one is there it raises instead, since
// a new pair would change the fingerprint that clients have pinned. Loaded files are only checked
// to parse; whether key and certificate belong together is checked in MakeServerContext.
TTlsIdentity LoadTlsIdentity(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile,
                             bool createWhenMissing, const std::string& commonName)
{
    std::error_code ec;
    const bool haveCert = std::filesystem::exists(certificateFile, ec);
    const bool haveKey = std::filesystem::exists(keyFile, ec);
    if (!haveCert && !haveKey && createWhenMissing) {
        TTlsIdentity made = MakeSelfSignedIdentity(commonName);
        // The key first: a certificate without its key is of no use.
        writeOwnerOnly(keyFile, made.KeyPem);
        writeOwnerOnly(certificateFile, made.CertificatePem);
        return made;
    }
    if (!haveCert)
        throw Exception("找不到服务器的证书文件 " + certificateFile.string());
    if (!haveKey)
        throw Exception("找不到服务器的密钥文件 " + keyFile.string());
    TTlsIdentity id;
    id.CertificatePem = readFile(certificateFile);
    id.KeyPem = readFile(keyFile);
    if (!readCertificate(id.CertificatePem))
        throw Exception("证书文件 " + certificateFile.string() + " 不是有效的证书（PEM 格式）");
    if (!readKey(id.KeyPem))
        throw Exception("密钥文件 " + keyFile.string() + " 不是有效的私钥（PEM 格式，不加密码）");
    return id;
}

namespace Internal {

// Owns an SSL_CTX with the settings shared by the channels made from it. Copying is deleted
// because two owners would free the same context twice.
class TlsContext {
public:
    explicit TlsContext(bool server) : ctx(SSL_CTX_new(server ? TLS_server_method() : TLS_client_method()))
    {
        if (!ctx)
            throw Exception("无法建立加密通讯：" + opensslError());
        SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
        // AES-128-GCM first: the fastest of the three with the processors'
        // AES instructions, and as safe for this use.
        SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
        // The fingerprint is the check: no certificate authority is asked.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
        // A connection lives long and starts once: no resumption tickets.
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_num_tickets(ctx, 0);
        // Partial writes let SSL_write_ex return after some of the data, which WriteAll counts and
        // continues from. The second mode allows a retry from a different buffer address.
        SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // Frames carry their length: a peer closing without TLS's own
        // close message is seen as a close (or a truncated frame) above.
        SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    }
    ~TlsContext() { SSL_CTX_free(ctx); }
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;
    SSL_CTX* ctx;
};

// Raises when either text does not parse or the key does not match the certificate. The context
// takes its own references, so the local pointers may free theirs on return.
std::shared_ptr<TlsContext> MakeServerContext(const TTlsIdentity& identity)
{
    auto c = std::make_shared<TlsContext>(true);
    X509Ptr x = readCertificate(identity.CertificatePem);
    KeyPtr k = readKey(identity.KeyPem);
    if (!x || !k)
        throw Exception("服务器的证书或密钥无效");
    if (SSL_CTX_use_certificate(c->ctx, x.get()) != 1 || SSL_CTX_use_PrivateKey(c->ctx, k.get()) != 1 ||
        SSL_CTX_check_private_key(c->ctx) != 1)
        throw Exception("服务器的密钥与证书不配对：" + opensslError());
    return c;
}

// One client context serves the whole process. It is made at the first call, and the language
// guarantees that threads arriving together make it once.
std::shared_ptr<TlsContext> ClientContext()
{
    static std::shared_ptr<TlsContext> c = std::make_shared<TlsContext>(false);
    return c;
}

// What the channel's BIO writes to.
struct SocketBio {
    // Borrowed: nothing in this struct closes it.
    int fd;
    std::vector<char> out;   // records not sent yet
    bool broken = false;
    int error = 0;
    // The longest the peer may take no byte at all (-1: no bound).
    int stallMs = -1;
    // Sends what was gathered, waiting for room as long as the peer reads;
    // false (with `error`) when the connection failed or the peer took
    // nothing for stallMs.
    bool flush()
    {
        // The stall clock restarts whenever the peer takes bytes, so a slow but steady reader is
        // not cut off however long the whole send lasts.
        std::size_t sent = 0;
        auto progress = std::chrono::steady_clock::now();
        while (!broken && sent < out.size()) {
            const ssize_t r = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (r > 0) {
                sent += static_cast<std::size_t>(r);
                progress = std::chrono::steady_clock::now();
            } else if (r < 0 && errno == EINTR) {
            } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Waits are at most a second long. With stallMs 2500 and a peer that takes
                // nothing, the waits are about 1000, 1000 and 500 ms, then the connection is
                // marked broken with ETIMEDOUT.
                int waitMs = 1000;
                if (stallMs >= 0) {
                    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - progress)
                                          .count();
                    if (idle >= stallMs) {
                        broken = true;
                        error = ETIMEDOUT;
                        break;
                    }
                    waitMs = static_cast<int>(std::min<long long>(waitMs, stallMs - idle));
                }
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, waitMs);
            } else {
                broken = true;
                error = r == 0 ? EPIPE : errno;
            }
        }
        // Unsent bytes are dropped after a failure too. They cannot be missed later, because
        // broken stays set and bioWrite then refuses further records.
        out.clear();
        // A connection at rest keeps no large buffer.
        if (out.capacity() > 64 * 1024)
            std::vector<char>().swap(out);
        return !broken;
    }
};

namespace {

using Clock = std::chrono::steady_clock;

// The most bytes of records gathered before they are sent.
constexpr std::size_t kGatherBytes = 256 * 1024;

// Gives poll its time-out: -1 for no bound, otherwise the rest of the time. A passed deadline
// gives 0 and not a negative number, which poll would take as waiting forever.
int msLeft(Clock::time_point deadline, int timeoutMs)
{
    if (timeoutMs < 0)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Waits until OpenSSL can go on. 1 ready, 0 time-out, -1 error.
int waitFor(int fd, int sslError, int timeoutMs)
{
    // poll also reports a hang-up or socket error as ready; the next OpenSSL call then meets the
    // failure itself.
    pollfd p{fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

// The socket under OpenSSL. Records to send are gathered and sent together
// (a large frame in a few sends instead of one per 16 KiB record), with
// MSG_NOSIGNAL, so that writing to a peer that has gone raises no SIGPIPE
// in a program that did not ignore it.
SocketBio* socketOf(BIO* b) { return static_cast<SocketBio*>(BIO_get_data(b)); }

// Reports the record as taken once it is in the buffer, so success does not mean it was sent. Full
// 16 KiB records take 16406 bytes encrypted, so the 16th reaches 262496 and passes the 262144
// limit, which sends them all. Whatever stays below the limit waits for a flush.
int bioWrite(BIO* b, const char* data, int size)
{
    BIO_clear_retry_flags(b);
    SocketBio& s = *socketOf(b);
    if (s.broken) {
        errno = s.error;
        return -1;
    }
    s.out.insert(s.out.end(), data, data + size);
    if (s.out.size() >= kGatherBytes && !s.flush()) {
        errno = s.error;
        return -1;
    }
    return size;
}

// The retry flag makes SSL_get_error answer SSL_ERROR_WANT_READ when the socket is merely empty.
// Without it, a non-blocking read with no data would look like a failure. A result of 0 is the end
// of the stream.
int bioRead(BIO* b, char* out, int size)
{
    BIO_clear_retry_flags(b);
    const ssize_t r = ::recv(socketOf(b)->fd, out, static_cast<std::size_t>(size), 0);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(b);
    return static_cast<int>(r);
}

// OpenSSL asks for a flush when the peer must see what was written, as at the end of a handshake
// step. Other commands answer 0, meaning not supported.
long bioCtrl(BIO* b, int cmd, long, void*)
{
    if (cmd != BIO_CTRL_FLUSH)
        return 0;
    SocketBio& s = *socketOf(b);
    if (s.flush())
        return 1;
    errno = s.error;
    return 0;
}

// A BIO not marked as initialised refuses reads and writes. The socket itself is attached later,
// in the TlsChannel constructor.
int bioCreate(BIO* b)
{
    BIO_set_init(b, 1);
    return 1;
}

// The method table is built once and kept for the life of the process, since the BIOs of all
// channels point to it.
const BIO_METHOD* socketMethod()
{
    static BIO_METHOD* m = [] {
        BIO_METHOD* meth = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "karst socket");
        BIO_meth_set_write(meth, bioWrite);
        BIO_meth_set_read(meth, bioRead);
        BIO_meth_set_ctrl(meth, bioCtrl);
        BIO_meth_set_create(meth, bioCreate);
        return meth;
    }();
    return m;
}

// errno counts only for SSL_ERROR_SYSCALL, and only because callers set it to 0 before the OpenSSL
// call; otherwise an old value could be reported.
std::string failure(int sslError)
{
    if (sslError == SSL_ERROR_SYSCALL && errno != 0)
        return std::strerror(errno);
    return opensslError();
}

} // namespace

// The socket is made non-blocking so that time limits can be kept by waiting in poll instead of
// inside recv or send.
TlsChannel::TlsChannel(std::shared_ptr<TlsContext> context, int fd) : context_(std::move(context)), fd_(fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bio_ = std::make_unique<SocketBio>();
    bio_->fd = fd;
    ssl_ = SSL_new(context_->ctx);
    BIO* bio = ssl_ ? BIO_new(socketMethod()) : nullptr;
    if (!bio) {
        // The destructor does not run when the constructor throws, so the SSL object has to be
        // freed here.
        if (ssl_)
            SSL_free(ssl_);
        ssl_ = nullptr;
        throw Exception("无法建立加密通讯：" + opensslError());
    }
    BIO_set_data(bio, bio_.get());
    // Passing the same BIO for reading and writing hands over a single reference; SSL_free
    // releases it.
    SSL_set_bio(ssl_, bio, bio);
    // Whole records per read instead of header and body apart.
    SSL_set_read_ahead(ssl_, 1);
}

void TlsChannel::SetWriteStallLimitMs(int ms)
{
    // Bounds each later flush, including those made during the handshake and while reading.
    bio_->stallMs = ms;
}

TlsChannel::~TlsChannel()
{
    // Must happen while bio_ still exists, as the BIO inside points to it. No TLS close message is
    // sent here, and the descriptor is not closed.
    if (ssl_)
        SSL_free(ssl_);
}

bool TlsChannel::Accept(int timeoutMs, std::string& error) { return handshake(true, timeoutMs, error); }
bool TlsChannel::Connect(int timeoutMs, std::string& error) { return handshake(false, timeoutMs, error); }

bool TlsChannel::handshake(bool server, int timeoutMs, std::string& error)
{
    // One deadline covers all rounds, so a peer that sends a little at a time cannot stretch the
    // handshake past timeoutMs.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        ERR_clear_error();
        errno = 0;
        const int rc = server ? SSL_accept(ssl_) : SSL_connect(ssl_);
        if (rc == 1)
            return true;
        const int e = SSL_get_error(ssl_, rc);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            // Handshake bytes may still sit in the buffer. Waiting without sending them would
            // leave both sides waiting for each other.
            if (!bio_->flush()) {
                error = std::strerror(bio_->error);
                return false;
            }
            const int w = waitFor(fd_, e, msLeft(deadline, timeoutMs));
            if (w == 0) {
                error = "TLS handshake not completed in time";
                return false;
            }
            if (w < 0) {
                error = std::strerror(errno);
                return false;
            }
            continue;
        }
        // A system error without an errno means that the stream ended.
        if (e == SSL_ERROR_SYSCALL && errno == 0)
            error = "connection closed during the TLS handshake";
        else if (e == SSL_ERROR_ZERO_RETURN)
            error = "connection closed during the TLS handshake";
        else
            error = "TLS handshake failed: " + failure(e);
        return false;
    }
}

// Returns Ok with between 1 and n bytes, so a caller needing an exact amount has to call again. A
// negative timeoutMs waits without limit.
IoStatus TlsChannel::ReadSome(std::uint8_t* out, std::size_t n, std::size_t& got, int timeoutMs, std::string& error)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    got = 0;
    for (;;) {
        ERR_clear_error();
        errno = 0;
        // Reads before waiting: with read-ahead on, OpenSSL may already hold the next bytes, and
        // poll on the socket would not show them.
        const int rc = SSL_read_ex(ssl_, out, n, &got);
        // Reading may have answered the peer (a key update).
        if (!bio_->out.empty() && !bio_->flush()) {
            error = std::strerror(bio_->error);
            return IoStatus::Failed;
        }
        if (rc == 1)
            return IoStatus::Ok;
        const int e = SSL_get_error(ssl_, rc);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            const int w = waitFor(fd_, e, msLeft(deadline, timeoutMs));
            if (w == 0) {
                error = "no data in time";
                return IoStatus::Timeout;
            }
            if (w < 0) {
                error = std::strerror(errno);
                return IoStatus::Failed;
            }
            continue;
        }
        // A reset or broken pipe counts as the peer having closed, the same as an orderly end, so
        // callers get Closed and no error text.
        if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && (errno == 0 || errno == ECONNRESET ||
                                                                      errno == EPIPE))) {
            ERR_clear_error();
            return IoStatus::Closed;
        }
        error = failure(e);
        return IoStatus::Failed;
    }
}

// True means that the kernel took all the bytes, not that the peer has read them. With a size of 0
// it only flushes.
bool TlsChannel::WriteAll(const std::uint8_t* data, std::size_t size, std::string& error)
{
    std::size_t sent = 0;
    while (sent < size) {
        ERR_clear_error();
        errno = 0;
        std::size_t w = 0;
        const int rc = SSL_write_ex(ssl_, data + sent, size - sent, &w);
        if (rc == 1) {
            // A call may take a single record: 40000 bytes can go as 16384, 16384 and 7232.
            sent += w;
            continue;
        }
        const int e = SSL_get_error(ssl_, rc);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            if (waitFor(fd_, e, 1000) < 0) {
                error = std::strerror(errno);
                return false;
            }
            continue;
        }
        error = failure(e);
        if (error.empty())
            error = "connection closed";
        return false;
    }
    // The tail below the gathering limit is still in the buffer; without this flush the peer would
    // wait for the end of the frame.
    if (!bio_->flush()) {
        error = std::strerror(bio_->error);
        return false;
    }
    return true;
}

// The call returns a reference of its own, which X509Ptr releases. The result is empty when the
// peer has shown no certificate, as before the handshake.
std::string TlsChannel::PeerFingerprint() const
{
    X509Ptr x(SSL_get1_peer_certificate(ssl_));
    return x ? fingerprintOf(x.get()) : std::string();
}

} // namespace Internal
} // namespace karst::remote
