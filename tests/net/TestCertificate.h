// A self-signed certificate made at test time, so HTTPS can be tried without files in the tree.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace tilvo::engine::test {

class TestCertificate {
public:
    explicit TestCertificate(const std::string& subjectAltName);  // e.g. "IP:127.0.0.1", "DNS:example.test"

    bool Valid() const { return _certificate && _key; }
    X509* Certificate() const { return _certificate.get(); }
    EVP_PKEY* Key() const { return _key.get(); }
    std::string Pem() const;  // the certificate as a CA bundle would hold it

private:
    struct X509Deleter {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<X509, X509Deleter> _certificate;
    std::unique_ptr<EVP_PKEY, KeyDeleter> _key;
};

}  // namespace tilvo::engine::test
