#pragma once
// A throw-away certificate authority for the loopback fakes: a CA made at
// start and a server certificate signed by it for the given host names (and
// 127.0.0.1). Keys are P-256 and live only in memory; the CA certificate can
// be written to a PEM file for clients that want a CA bundle.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace fakes {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

class TestCertificates {
public:
    // Makes a new CA named commonName and a server certificate for hosts.
    TestCertificates(const std::vector<std::string>& hosts, const std::string& commonName = "Quorvane Test CA");

    X509* CaCert() const { return caCert_.get(); }
    X509* ServerCert() const { return serverCert_.get(); }
    EVP_PKEY* ServerKey() const { return serverKey_.get(); }
    std::string CaPem() const;
    // Writes the CA certificate to path; false on failure.
    bool WriteCaPem(const std::string& path) const;

private:
    PkeyPtr caKey_;
    X509Ptr caCert_;
    PkeyPtr serverKey_;
    X509Ptr serverCert_;
};

}  // namespace fakes
