/*
 * Gives the outcome of a transfer as one Windows Internet error code. Results translate case by
 * case, except a failed peer verification: libcurl reports a bad chain, a bad date and a wrong
 * name alike, so certificateError asks the transfer for the verify result. InternetRequest uses
 * the mapping both for failed option setup and for finished transfers.
 */
#include "inet/InternetError.h"

#include "platform/wininet.h"

namespace velmora::platform {

namespace {

// Certificate check results of the TLS library behind libcurl.
constexpr long CertificateNotYetValid = 9;
constexpr long CertificateExpired = 10;

DWORD certificateError(CURL* transfer)
{
    long result = 0;
    // Without the verify result the cause is unknown, so the general certificate error is given.
    if (curl_easy_getinfo(transfer, CURLINFO_SSL_VERIFYRESULT, &result) != CURLE_OK) return ERROR_INTERNET_INVALID_CA;
    if (result == CertificateNotYetValid || result == CertificateExpired) return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    // The chain was trusted, so it was the server's name that did not match.
    if (result == 0) return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    return ERROR_INTERNET_INVALID_CA;
}

}  // namespace

DWORD internetErrorFromCurl(CURLcode result, CURL* transfer)
{
    switch (result) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    // Only this case reads the transfer, which must still hold the result of its check.
    case CURLE_PEER_FAILED_VERIFICATION: return certificateError(transfer);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    // Only a head beyond its limit is refused by a callback.
    case CURLE_WRITE_ERROR:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    // Results without a case of their own, such as CURLE_UNKNOWN_OPTION from a failed option, end
    // up here.
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

}  // namespace velmora::platform
