/*
 * Builds a self-signed P-256 certificate in memory and writes it out as PEM text. The constructor
 * keeps the certificate only once signing has succeeded, so an early return leaves it null;
 * Valid() then reports false and Pem() returns an empty string.
 */
#include "TestCertificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace tilvo::engine::test {

TestCertificate::TestCertificate(const std::string& subjectAltName) {
    _key.reset(EVP_EC_gen("P-256"));  // quick to make, unlike RSA
    std::unique_ptr<X509, X509Deleter> certificate(X509_new());
    if (!_key || !certificate) return;
    // The field counts from zero: 2 means X.509 v3, the version that may carry the extensions
    // added below.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 60 * 60);
    X509_set_pubkey(certificate.get(), _key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tilvo test"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, subjectAltName}, std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (!extension) return;
        X509_add_ext(certificate.get(), extension, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(certificate.get(), _key.get(), EVP_sha256()) == 0) return;
    _certificate = std::move(certificate);
}

std::string TestCertificate::Pem() const {
    BIO* out = BIO_new(BIO_s_mem());
    std::string text;
    if (out && _certificate && PEM_write_bio_X509(out, _certificate.get()) == 1) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        // data points into the BIO's own buffer, so the bytes must be copied out before BIO_free.
        text.assign(data, static_cast<std::size_t>(length));
    }
    BIO_free(out);
    return text;
}

}  // namespace tilvo::engine::test
