package vesko.fakegame;

import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.FileDescriptor;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.util.Properties;

/**
 * A stand-in for the game, for tests of the launcher: it reads
 * "fake-game.properties" from its working directory (the instance), or else
 * "config/fake-game.properties" (where a pack's archive can bring it), and
 *
 * <ul>
 *   <li>prints "fake-game started pid={pid}" to standard output and "fake-game stderr" to
 *       standard error;
 *   <li>with {@code invalidLine=true}, writes a line that is not UTF-8 to standard error;
 *   <li>prints {@code burstLines} lines "line {i}" to standard output in one burst;
 *   <li>with {@code joinNickname} set, asks the launcher's bridge (port and nonce from the system
 *       properties veskonetwork.ipcPort and veskonetwork.ipcNonce) for a join token and prints
 *       "join-token {status} {body}";
 *   <li>lives {@code liveMillis}, prints "fake-game bye" and exits with {@code exitCode}.
 * </ul>
 *
 * It never prints the nonce.
 */
public final class FakeGame {
  private FakeGame() {}

  public static void main(String[] args) throws Exception {
    Properties config = new Properties();
    // The instance's own file, else the one a pack archive brings in config/.
    for (String name : new String[] {"fake-game.properties", "config/fake-game.properties"}) {
      try (InputStream in = new FileInputStream(name)) {
        config.load(in);
        break;
      } catch (IOException e) {
        // No file: the next, or the defaults below.
      }
    }
    int exitCode = Integer.parseInt(config.getProperty("exitCode", "0"));
    long liveMillis = Long.parseLong(config.getProperty("liveMillis", "0"));
    int burstLines = Integer.parseInt(config.getProperty("burstLines", "0"));
    boolean invalidLine = Boolean.parseBoolean(config.getProperty("invalidLine", "false"));
    String joinNickname = config.getProperty("joinNickname");

    PrintStream out =
        new PrintStream(new FileOutputStream(FileDescriptor.out), false, StandardCharsets.UTF_8);
    OutputStream err = new FileOutputStream(FileDescriptor.err);

    out.println("fake-game started pid=" + ProcessHandle.current().pid());
    out.println("nonce-property " + (nonce().isEmpty() ? "missing" : "present"));
    out.flush();
    err.write("fake-game stderr\n".getBytes(StandardCharsets.UTF_8));
    if (invalidLine) {
      err.write(new byte[] {'b', 'a', 'd', ' ', (byte) 0xff, (byte) 0xfe, ' ', 'l', 'i', 'n', 'e', '\n'});
      err.write("after bad\n".getBytes(StandardCharsets.UTF_8));
    }
    err.flush();

    for (int i = 0; i < burstLines; i++) {
      out.print("line ");
      out.print(i);
      out.print('\n');
    }
    out.flush();

    if (joinNickname != null) {
      out.println("join-token " + joinToken(joinNickname));
      out.flush();
    }

    Thread.sleep(liveMillis);
    out.println("fake-game bye");
    out.flush();
    System.exit(exitCode);
  }

  private static String nonce() {
    return System.getProperty("veskonetwork.ipcNonce", "");
  }

  private static String joinToken(String nickname) {
    try {
      String port = System.getProperty("veskonetwork.ipcPort", "0");
      URL url = new URL("http://127.0.0.1:" + port + "/v1/minecraft/join-token");
      HttpURLConnection connection = (HttpURLConnection) url.openConnection();
      connection.setRequestMethod("POST");
      connection.setDoOutput(true);
      connection.setRequestProperty("Content-Type", "application/json");
      connection.setRequestProperty("x-vesko-ipc-nonce", nonce());
      byte[] body = ("{\"nickname\":\"" + nickname + "\"}").getBytes(StandardCharsets.UTF_8);
      try (OutputStream o = connection.getOutputStream()) {
        o.write(body);
      }
      int status = connection.getResponseCode();
      InputStream reply = status < 400 ? connection.getInputStream() : connection.getErrorStream();
      String text = reply == null ? "" : new String(reply.readAllBytes(), StandardCharsets.UTF_8);
      return status + " " + text;
    } catch (IOException e) {
      return "failed " + e;
    }
  }
}
