import { createRoot } from "react-dom/client";
import { LauncherApp } from "./app/LauncherApp";
import "./styles/global.css";

createRoot(document.getElementById("root")!).render(<LauncherApp />);
