package vesko.world;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The local world's game: prints a few lines on both streams, obtains a join token from the
 * launcher's bridge (port and nonce from its system properties) for the player it was started
 * for, plays for a few seconds (5, or the system property vesko.world.playSeconds) and exits
 * with 0. Without a token it exits with 2.
 */
public final class FakeGame {
  static final int PLAY_SECONDS = Integer.getInteger("vesko.world.playSeconds", 5);

  private FakeGame() {}

  public static void main(String[] args) throws Exception {
    String username = argument(args, "--username");
    System.out.println("[FakeGame] Starting game " + argument(args, "--version") + " for " + username);
    System.out.println("[FakeGame] Game directory: " + argument(args, "--gameDir"));
    System.out.println("[FakeGame] Asset index: " + argument(args, "--assetIndex"));
    System.err.println("[FakeGame] This line is on the error stream.");
    String port = System.getProperty("veskonetwork.ipcPort");
    String nonce = System.getProperty("veskonetwork.ipcNonce");
    if (port == null || nonce == null) {
      System.err.println("[FakeGame] No launcher bridge: veskonetwork.ipcPort or ipcNonce is missing.");
      System.exit(2);
    }
    String reply = requestJoinToken(Integer.parseInt(port), nonce, username);
    if (reply == null) System.exit(2);
    Matcher expires = Pattern.compile("\"expiresAt\"\\s*:\\s*\"([^\"]*)\"").matcher(reply);
    System.out.println("[FakeGame] Join token received"
        + (expires.find() ? ", valid until " + expires.group(1) : "") + ".");
    for (int second = 1; second <= PLAY_SECONDS; ++second) {
      Thread.sleep(1000);
      System.out.println("[FakeGame] Playing on the network: " + second + " s");
    }
    System.out.println("[FakeGame] Leaving the game.");
    System.exit(0);
  }

  /** The value after `name` in the argument list, or "". */
  static String argument(String[] args, String name) {
    for (int i = 0; i + 1 < args.length; ++i) {
      if (args[i].equals(name)) return args[i + 1];
    }
    return "";
  }

  /** The bridge's reply body on success; null (after saying why) otherwise. */
  static String requestJoinToken(int port, String nonce, String nickname) throws IOException {
    URL url = new URL("http://127.0.0.1:" + port + "/v1/minecraft/join-token");
    HttpURLConnection connection = (HttpURLConnection) url.openConnection();
    connection.setRequestMethod("POST");
    connection.setDoOutput(true);
    connection.setConnectTimeout(5000);
    connection.setReadTimeout(15000);
    connection.setRequestProperty("Content-Type", "application/json");
    connection.setRequestProperty("x-vesko-ipc-nonce", nonce);
    byte[] body = ("{\"nickname\":\"" + jsonEscape(nickname) + "\"}").getBytes(StandardCharsets.UTF_8);
    try (OutputStream out = connection.getOutputStream()) {
      out.write(body);
    }
    int status = connection.getResponseCode();
    InputStream in = status >= 200 && status < 300 ? connection.getInputStream() : connection.getErrorStream();
    String text = in == null ? "" : readAll(in);
    if (status != 200) {
      System.err.println("[FakeGame] The bridge refused a join token: HTTP " + status + " " + text);
      return null;
    }
    return text;
  }

  static String readAll(InputStream in) throws IOException {
    try (in) {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      in.transferTo(out);
      return out.toString(StandardCharsets.UTF_8);
    }
  }

  static String jsonEscape(String text) {
    StringBuilder out = new StringBuilder();
    for (char c : text.toCharArray()) {
      if (c == '"' || c == '\\') out.append('\\').append(c);
      else if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
      else out.append(c);
    }
    return out.toString();
  }
}
