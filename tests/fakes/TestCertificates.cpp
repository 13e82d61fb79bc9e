#include "fakes/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace fakes {

namespace {

PkeyPtr NewKey() {
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) throw std::runtime_error("test key generation failed");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509Ptr NewCert(EVP_PKEY* key, const std::string& commonName, X509* issuer) {
    X509Ptr cert(X509_new());
    X509_set_version(cert.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* issuerCert = issuer ? issuer : cert.get();
    if (!issuer) {
        AddExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    AddExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
    if (issuer) AddExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid:always");
    return cert;
}

void Sign(X509* cert, EVP_PKEY* key) {
    if (!X509_sign(cert, key, EVP_sha256())) throw std::runtime_error("certificate signing failed");
}

}  // namespace

TestCertificates::TestCertificates(const std::vector<std::string>& hosts, const std::string& commonName) {
    caKey_ = NewKey();
    caCert_ = NewCert(caKey_.get(), commonName, nullptr);
    Sign(caCert_.get(), caKey_.get());

    serverKey_ = NewKey();
    serverCert_ = NewCert(serverKey_.get(), hosts.empty() ? "localhost" : hosts.front(), caCert_.get());
    std::string san = "IP:127.0.0.1,DNS:localhost";
    for (const std::string& host : hosts) san += ",DNS:" + host;
    AddExtension(serverCert_.get(), caCert_.get(), NID_subject_alt_name, san);
    AddExtension(serverCert_.get(), caCert_.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(serverCert_.get(), caCert_.get(), NID_ext_key_usage, "serverAuth");
    Sign(serverCert_.get(), caKey_.get());
}

std::string TestCertificates::CaPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, caCert_.get());
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(len));
    BIO_free(bio);
    return pem;
}

bool TestCertificates::WriteCaPem(const std::string& path) const {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    std::string pem = CaPem();
    bool ok = fwrite(pem.data(), 1, pem.size(), file) == pem.size();
    return fclose(file) == 0 && ok;
}

}  // namespace fakes
